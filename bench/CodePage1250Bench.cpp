// Conversion speed of the code page table on texts of the size the window
// shows, beside a plain copy of the same bytes as the floor.
#include <benchmark/benchmark.h>

#include <string>

#include "CodePage1250.h"
#include "ConversionTexts.h"

namespace {

using folion::bench::AsciiText;
using folion::bench::Repeat;
using folion::bench::SetBytes;

// Czech prose: about one letter in six outside ASCII.
const std::string& CzechText() {
  // A hex escape takes in every hex digit after it, so the literal is split where a letter such as
  // d, b or e follows: "\xF3dy" would read as \xF3d.
  static const std::string text = Repeat(
      "P\xF8\xEDli\x9A \x9Elu\x9Do"
      "u\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
      "belsk\xE9 \xF3"
      "dy, "
      "a pak \x9A"
      "el dom\xF9 p\xF8"
      "es most.\r\n");
  return text;
}

void BM_CopyFloor(benchmark::State& state) {
  const std::string& text = CzechText();
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
  SetBytes(state, CzechText().size());
}

template <const std::string& (*Text)()>
void BM_Cp1250ToUtf8(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(folion::Cp1250ToUtf8(text));
  SetBytes(state, text.size());
}

template <const std::string& (*Text)()>
void BM_Utf8ToCp1250(benchmark::State& state) {
  // Converted before the loop, so only the way back is timed.
  const std::string utf8 = folion::Cp1250ToUtf8(Text());
  for (auto _ : state) benchmark::DoNotOptimize(folion::Utf8ToCp1250(utf8));
  // Counts code page bytes, not the longer UTF-8 input, so both directions report rates in the
  // same unit.
  SetBytes(state, Text().size());
}

template <const std::string& (*Text)()>
void BM_Cp1250ToUtf16(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(folion::Cp1250ToUtf16(text));
  SetBytes(state, text.size());
}

template <const std::string& (*Text)()>
void BM_Utf16ToCp1250(benchmark::State& state) {
  const std::u16string utf16 = folion::Cp1250ToUtf16(Text());
  for (auto _ : state) benchmark::DoNotOptimize(folion::Utf16ToCp1250(utf16));
  // The UTF-16 input takes two bytes per character; counting those would double the rate.
  SetBytes(state, Text().size());
}

BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);
// Name sets the label that reports and filters use in place of the template's spelling.
BENCHMARK(BM_Cp1250ToUtf8<CzechText>)->Name("Cp1250ToUtf8/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1250ToUtf8<AsciiText>)->Name("Cp1250ToUtf8/ascii")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp1250<CzechText>)->Name("Utf8ToCp1250/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp1250<AsciiText>)->Name("Utf8ToCp1250/ascii")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1250ToUtf16<CzechText>)->Name("Cp1250ToUtf16/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToCp1250<CzechText>)->Name("Utf16ToCp1250/czech")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
