#pragma once

// The texts of the conversion benchmarks: one line repeated to 8 MiB, and
// the bytes a run converted, counted for Google Benchmark's rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace folion::bench {

inline constexpr std::size_t kTextSize = 8 << 20;

inline std::string Repeat(std::string_view line) {
  std::string text;
  text.reserve(kTextSize + line.size());
  while (text.size() < kTextSize) text += line;
  return text;
}

// Nothing outside ASCII, either side of the code page.
inline const std::string& AsciiText() {
  static const std::string text = Repeat("The quick brown fox jumps over the lazy dog.\r\n");
  return text;
}

inline void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace folion::bench
