// The text boundary's conversions (TextBoundary.h) on the texts of the code
// page benchmark, beside the plain code page conversion they replace where
// text comes in; and on text a fifth of which the code page cannot hold.
#include <benchmark/benchmark.h>

#include <string>

#include "CodePage1250.h"
#include "ConversionTexts.h"
#include "TextBoundary.h"

namespace {

using folion::bench::AsciiText;
using folion::bench::Repeat;
using folion::bench::SetBytes;

// UTF-8: Czech prose, about one letter in six outside ASCII.
const std::string& Czech() {
  static const std::string text =
      Repeat("Příliš žluťoučký kůň úpěl ďábelské ódy, a pak šel domů přes most.\r\n");
  return text;
}

// Comma-below letters, decomposed letters, an emoji and Cyrillic.
const std::string& Mixed() {
  static const std::string text =
      Repeat("Ștefan píše: c\u030Caj o pa\u0301te → smajlík 😀 Привет мир, a pak domů.\r\n");
  return text;
}

std::u16string Utf16(const std::string& utf8) {
  std::u32string code;
  folion::DecodeUtf8(utf8, code);
  std::u16string out;
  for (const char32_t c : code) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

template <const std::string& (*Text)()>
void BM_Utf8ToStored(benchmark::State& state) {
  const std::string& text = Text();
  folion::TTextLoss loss;
  for (auto _ : state) benchmark::DoNotOptimize(folion::Utf8ToStored(text, &loss));
  SetBytes(state, text.size());
}

template <const std::string& (*Text)()>
void BM_Utf8ToCp1250(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(folion::Utf8ToCp1250(text));
  SetBytes(state, text.size());
}

template <const std::string& (*Text)()>
void BM_Utf16ToStored(benchmark::State& state) {
  const std::u16string text = Utf16(Text());
  folion::TTextLoss loss;
  for (auto _ : state) benchmark::DoNotOptimize(folion::Utf16ToStored(text, &loss));
  SetBytes(state, Text().size());
}

template <const std::string& (*Text)()>
void BM_Utf16ToCp1250(benchmark::State& state) {
  const std::u16string text = Utf16(Text());
  for (auto _ : state) benchmark::DoNotOptimize(folion::Utf16ToCp1250(text));
  SetBytes(state, Text().size());
}

BENCHMARK(BM_Utf8ToStored<Czech>)->Name("Utf8ToStored/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp1250<Czech>)->Name("Utf8ToCp1250/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToStored<AsciiText>)->Name("Utf8ToStored/ascii")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp1250<AsciiText>)->Name("Utf8ToCp1250/ascii")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToStored<Mixed>)->Name("Utf8ToStored/mixed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToStored<Czech>)->Name("Utf16ToStored/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToCp1250<Czech>)->Name("Utf16ToCp1250/czech")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToStored<Mixed>)->Name("Utf16ToStored/mixed")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
