// The loss report: what a conversion could not store, counted and described for a message.
#include <cstddef>
#include <string>

#include "TextBoundary.h"
#include "TextBoundaryMarks.h"
#include "Utf8.h"

namespace folion {

void TTextLoss::Add(char32_t lost) {
  ++Count;
  if (Sample.find(lost) != std::u32string::npos) return;
  if (Sample.size() < kSampleSize) {
    Sample.push_back(lost);
  } else {
    More = true;
  }
}

void TTextLoss::Merge(const TTextLoss& other) {
  Count += other.Count;
  More = More || other.More;
  for (const char32_t c : other.Sample) {
    if (Sample.find(c) != std::u32string::npos) continue;
    if (Sample.size() < kSampleSize) {
      Sample.push_back(c);
    } else {
      More = true;
    }
  }
}

namespace {

std::string CodeOf(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t v = c; v != 0 || digits.size() < 4; v >>= 4)
    digits.insert(digits.begin(), kHex[v & 0xF]);
  return "U+" + digits;
}

bool Invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) ||
         c == kIllFormedUtf8 || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || c > 0x10FFFF;
}

}  // namespace

std::string DescribeLostCharacters(const TTextLoss& loss, bool codes) {
  std::string out;
  for (const char32_t c : loss.Sample) {
    if (!out.empty()) out += codes ? ", " : " ";
    if (Invisible(c)) {
      out += CodeOf(c);
      continue;
    }
    if (IsCombiningMark(c)) AppendUtf8(out, 0x25CC);  // a mark is shown on a dotted circle
    AppendUtf8(out, c);
    if (codes) out += " (" + CodeOf(c) + ")";
  }
  return out;
}

std::string CountOfCharacters(std::size_t count) {
  const char* word = "znaků";
  if (count == 1) {
    word = "znak";
  } else if (count >= 2 && count <= 4) {
    word = "znaky";
  }
  return std::to_string(count) + " " + word;
}

}  // namespace folion
