// The checksums over 100 MiB: the journal's CRC-32 runs over whole records
// (a snapshot is the whole document), the content hash over whole files.
#include <benchmark/benchmark.h>

#include <string>

#include "Checksum.h"

namespace {

const std::string& Data() {
  static const std::string data = [] {
    std::string bytes(std::size_t{100} << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 9));
    return bytes;
  }();
  return data;
}

void BM_Crc32(benchmark::State& state) {
  const std::string& data = Data();
  for (auto _ : state) benchmark::DoNotOptimize(folion::Crc32(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_ContentHash(benchmark::State& state) {
  const std::string& data = Data();
  for (auto _ : state) benchmark::DoNotOptimize(folion::TContentHash::Of(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ContentHash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
