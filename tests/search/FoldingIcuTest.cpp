/*
 * Compares the search's folding tables with what ICU says about the same bytes. Each byte of
 * windows-1250 is decoded to Unicode, folded there as the search options ask, and encoded back;
 * the table must hold that byte. Where the result has no single byte in the code page, the
 * original byte is expected. A second test needs no ICU and checks that folding a folded byte
 * changes nothing.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <memory>
#include <string>

#include "SearchFolding.h"

namespace folion {
namespace {

// ICU is the oracle: its converter decodes each byte and encodes the answer
// back, its case folding and canonical decomposition say what the byte
// should fold to.
class TIcuOracle {
 public:
  // One status runs through all the calls, because ICU functions do nothing once it holds a
  // failure. A missing converter leaves ok_ false, and the test then skips.
  TIcuOracle() {
    UErrorCode status = U_ZERO_ERROR;
    converter_.reset(ucnv_open("windows-1250", &status));
    if (U_FAILURE(status)) converter_.reset();
    if (converter_) {
      // By default ICU writes a substitution character for what it cannot encode. Stopping with an
      // error instead lets Encode notice this and use its fallback.
      ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
      nfd_ = unorm2_getNFDInstance(&status);
    }
    ok_ = converter_ && U_SUCCESS(status);
  }
  bool Ok() const { return ok_; }

  std::u16string Decode(std::uint8_t byte) const {
    const char in = static_cast<char>(byte);
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    // The result fills its buffer without needing a terminator, as the length is returned; a
    // missing terminator is a warning in ICU and not a failure.
    const int32_t n = ucnv_toUChars(converter_.get(), out, 4, &in, 1, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << int(byte);
    return std::u16string(reinterpret_cast<const char16_t*>(out), static_cast<std::size_t>(n));
  }

  // The byte of a text of one character, or `fallback` when the code page
  // has no single byte for it.
  std::uint8_t Encode(const std::u16string& text, std::uint8_t fallback) const {
    if (text.size() != 1) return fallback;
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(converter_.get(), out, sizeof out,
                                      reinterpret_cast<const UChar*>(text.data()), 1, &status);
    if (U_FAILURE(status) || n != 1) return fallback;
    return static_cast<std::uint8_t>(out[0]);
  }

  // Simple folding maps one character to one, so the length never changes: ß stays ß, where full
  // folding would give ss.
  static std::u16string FoldCase(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text)
      out.push_back(static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
    return out;
  }

  // Canonical decomposition without its nonspacing marks.
  std::u16string StripMarks(const std::u16string& text) const {
    UChar decomposed[16];
    UErrorCode status = U_ZERO_ERROR;
    // For example, č becomes c and a combining caron, and dropping the caron leaves c. Ł has no
    // canonical decomposition and stays whole.
    const int32_t n = unorm2_normalize(nfd_, reinterpret_cast<const UChar*>(text.data()),
                                       static_cast<int32_t>(text.size()), decomposed, 16, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::u16string out;
    for (int32_t i = 0; i < n; ++i)
      if (u_charType(decomposed[i]) != U_NON_SPACING_MARK)
        out.push_back(static_cast<char16_t>(decomposed[i]));
    return out;
  }

 private:
  // Lets unique_ptr release the converter through ICU's own function.
  struct TClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
  };
  std::unique_ptr<UConverter, TClose> converter_;
  // A shared instance that belongs to ICU and must not be closed.
  const UNormalizer2* nfd_ = nullptr;
  bool ok_ = false;
};

TEST(FoldTable, AgreesWithIcuOnEveryByteInEveryMode) {
  const TIcuOracle icu;
  if (!icu.Ok()) GTEST_SKIP() << "ICU has no windows-1250 converter";

  struct TMode {
    TSearchOptions options;
    bool foldCase, stripMarks;
  };
  // The options say what must match, the two flags what is folded away, so each flag is the
  // opposite of its option.
  const TMode modes[] = {
      {{true, true}, false, false},
      {{false, true}, true, false},
      {{true, false}, false, true},
      {{false, false}, true, true},
  };
  int changed[4] = {};
  for (int m = 0; m < 4; ++m) {
    const TMode& mode = modes[m];
    const TFoldTable& table = FoldTable(mode.options);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      std::u16string text = icu.Decode(byte);
      // Case goes first, then the marks: with both on, Č becomes č and then c.
      if (mode.foldCase) text = TIcuOracle::FoldCase(text);
      if (mode.stripMarks) text = icu.StripMarks(text);
      SCOPED_TRACE(testing::Message() << "mode " << m << ", byte " << std::hex << b);
      // The byte itself is the fallback. Both sides are cast to int so that a failure prints
      // numbers and not raw characters.
      EXPECT_EQ(int(table[byte]), int(icu.Encode(text, byte)));
      changed[m] += table[byte] != byte;
    }
  }
  // The exact table changes nothing; the others really fold.
  EXPECT_EQ(changed[0], 0);
  // The capitals A to Z account for 26 changes, so more than that means that letters outside ASCII
  // fold too.
  EXPECT_GT(changed[1], 26);
  EXPECT_GT(changed[2], 60);
  // With both folds on, plain capitals change as well, which removing marks alone leaves as they
  // are.
  EXPECT_GT(changed[3], changed[2]);
}

// A table is a fold: what it gives is a byte it keeps.
TEST(FoldTable, FoldingTwiceChangesNothing) {
  for (const TSearchOptions options : {TSearchOptions{false, false}, TSearchOptions{true, false},
                                       TSearchOptions{false, true}, TSearchOptions{true, true}}) {
    const TFoldTable& table = FoldTable(options);
    // If Č folds to c, then c must fold to c; a chain of two steps would make the result depend on
    // how often a text was folded.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(table[table[b]], table[b]) << b;
  }
}

}  // namespace
}  // namespace folion
