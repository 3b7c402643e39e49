#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TextBoundary.h"

// The conversions' quick runs against the composer alone: whatever the bytes,
// Utf8ToStored gives what composing the decoded characters and storing each
// one gives, with as many losses; valid UTF-8 gives the same through UTF-16.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view utf8(reinterpret_cast<const char*>(data), size);
  std::u32string decoded;
  const bool valid = folion::DecodeUtf8(utf8, decoded);

  std::string expected;
  std::size_t lost = 0;
  for (const char32_t c : folion::ComposeText(decoded)) {
    const int b = folion::StoredByte(c);
    expected += b >= 0 ? static_cast<char>(b) : '?';
    if (b < 0) ++lost;
  }

  folion::TTextLoss loss;
  if (folion::Utf8ToStored(utf8, &loss) != expected || loss.Count != lost) std::abort();
  if (loss.Sample.size() > folion::TTextLoss::kSampleSize) std::abort();
  if (!valid) return 0;

  std::u16string utf16;
  for (const char32_t c : decoded) {
    if (c >= 0x10000) {
      utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      utf16 += static_cast<char16_t>(c);
    }
  }
  folion::TTextLoss loss16;
  if (folion::Utf16ToStored(utf16, &loss16) != expected || loss16.Count != lost) std::abort();
  if (loss16.Sample != loss.Sample) std::abort();
  return 0;
}
