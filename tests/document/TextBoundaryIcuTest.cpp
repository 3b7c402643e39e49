#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CodePage1250.h"
#include "TextBoundary.h"

namespace folion {
namespace {

// ICU is the oracle for composition: its NFC and NFD, and its converter for
// what of a composed text the code page holds.
class TIcu {
 public:
  TIcu() {
    UErrorCode status = U_ZERO_ERROR;
    nfc_ = unorm2_getNFCInstance(&status);
    nfd_ = unorm2_getNFDInstance(&status);
    converter_.reset(ucnv_open("windows-1250", &status));
    if (converter_)
      ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    ok_ = U_SUCCESS(status) && converter_;
  }
  bool Ok() const { return ok_; }

  std::u16string Nfc(const std::u16string& text) const { return Normalize(nfc_, text); }
  std::u16string Nfd(const std::u16string& text) const { return Normalize(nfd_, text); }

  // The code page's bytes of text, none when a character has no byte. One
  // character at a time: ICU drops the default-ignorable ones it cannot map
  // (U+034F, say) instead of failing.
  std::optional<std::string> Encode(const std::u16string& text) const {
    std::string out;
    for (const char16_t c : text) {
      char byte[4];
      UErrorCode status = U_ZERO_ERROR;
      ucnv_resetFromUnicode(converter_.get());
      const int32_t n = ucnv_fromUChars(converter_.get(), byte, sizeof byte,
                                        reinterpret_cast<const UChar*>(&c), 1, &status);
      if (U_FAILURE(status) || n != 1) return std::nullopt;
      out += byte[0];
    }
    return out;
  }

 private:
  static std::u16string Normalize(const UNormalizer2* form, const std::u16string& text) {
    std::u16string out(text.size() * 4 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(
        form, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
        reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(static_cast<std::size_t>(n));
    return out;
  }

  struct TClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
  };
  const UNormalizer2* nfc_ = nullptr;
  const UNormalizer2* nfd_ = nullptr;
  std::unique_ptr<UConverter, TClose> converter_;
  bool ok_ = false;
};

std::u16string Utf16Of(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::string Utf8Of(const std::u16string& text) {
  std::string out(text.size() * 3 + 4, '\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n,
              reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
              &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

class TextBoundaryIcu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!icu_.Ok()) GTEST_SKIP() << "ICU has no windows-1250 converter";
  }

  // The text is stored as ICU's composition of it is: the same bytes and the
  // same number of lost characters; where the code page holds every
  // character of the composition, exactly ICU's bytes and nothing lost.
  void ExpectComposedAsIcu(const std::u16string& text) {
    const std::u16string composed = icu_.Nfc(text);
    TTextLoss loss, lossComposed;
    const std::string stored = Utf16ToStored(text, &loss);
    EXPECT_EQ(stored, Utf16ToStored(composed, &lossComposed));
    EXPECT_EQ(loss.Count, lossComposed.Count);
    // The tool's way in, UTF-8, the same.
    TTextLoss lossUtf8;
    EXPECT_EQ(Utf8ToStored(Utf8Of(text), &lossUtf8), stored);
    EXPECT_EQ(lossUtf8.Count, loss.Count);
    // The five bytes the code page leaves undefined are C1 controls here and
    // nothing to ICU, so ICU's bytes are the reference where it has them.
    if (const std::optional<std::string> expected = icu_.Encode(composed)) {
      EXPECT_EQ(stored, *expected);
      EXPECT_TRUE(loss.Empty());
    }
  }

  TIcu icu_;
};

TEST_F(TextBoundaryIcu, EveryCharacterOfTheCodePageTypedDecomposed) {
  int decomposable = 0;
  for (int b = 0; b < 256; ++b) {
    const char16_t c = Cp1250ToUnicode(static_cast<std::uint8_t>(b));
    const std::u16string decomposed = icu_.Nfd(std::u16string(1, c));
    SCOPED_TRACE(b);
    if (decomposed.size() > 1) ++decomposable;
    TTextLoss loss;
    EXPECT_EQ(Utf16ToStored(decomposed, &loss), std::string(1, static_cast<char>(b)));
    EXPECT_TRUE(loss.Empty());
    // As UTF-8 too, which the tool reads.
    EXPECT_EQ(Utf8ToStored(Utf8Of(decomposed), &loss), std::string(1, static_cast<char>(b)));
    EXPECT_TRUE(loss.Empty());
  }
  // The code page's letters with marks: every one of them was tried.
  EXPECT_EQ(decomposable, 76);
}

TEST_F(TextBoundaryIcu, EveryCodePointAlone) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string text = Utf16Of(c);
    const std::u16string composed = icu_.Nfc(text);
    if (composed == text) continue;  // NFC leaves it: the other tests cover it
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    ExpectComposedAsIcu(text);
    if (HasFailure()) return;
  }
}

TEST_F(TextBoundaryIcu, LettersWithOneOrTwoMarks) {
  // Starters: the ASCII letters and every letter of the code page, and a few
  // from outside it that compose too (Greek, Cyrillic, '=' with a slash).
  std::vector<char16_t> starters = {u'\u03B1', u'\u0438', u'=', u'\u00C5', u'\u00E2'};
  for (char16_t c = 'A'; c <= 'z'; ++c)
    if (c <= 'Z' || c >= 'a') starters.push_back(c);
  for (int b = 0x80; b < 256; ++b)
    starters.push_back(Cp1250ToUnicode(static_cast<std::uint8_t>(b)));

  for (const char16_t s : starters) {
    for (char16_t m = 0x300; m < 0x370; ++m) {
      SCOPED_TRACE(testing::Message() << std::hex << int(s) << " " << int(m));
      ExpectComposedAsIcu({s, m});
    }
  }
  // Two marks, in both orders: canonical order puts cedilla and ogonek
  // (class 202) before the marks above (230), and a second mark of the same
  // class is blocked.
  const char16_t marks[] = {0x300, 0x301, 0x302, 0x303, 0x304, 0x306, 0x307, 0x308,
                            0x30A, 0x30B, 0x30C, 0x323, 0x326, 0x327, 0x328, 0x341};
  for (char16_t s = 'A'; s <= 'z'; ++s) {
    for (const char16_t m1 : marks) {
      for (const char16_t m2 : marks) {
        SCOPED_TRACE(testing::Message() << std::hex << int(s) << " " << int(m1) << " " << int(m2));
        ExpectComposedAsIcu({s, m1, m2});
        ExpectComposedAsIcu({u'x', s, m1, u'y', m2});
      }
    }
  }
}

}  // namespace
}  // namespace folion
