#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Checksum.h"

namespace folion {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  // Continuing from an earlier value equals one pass over the whole.
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
  EXPECT_EQ(Crc32(std::string(1, '\0')), 0xD202EF8Du);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Journals and kept versions store these hashes: the values may never move.
TEST(ContentHash, PinnedValues) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 37 + 11));
  const struct {
    std::string Bytes;
    std::uint64_t Hash;
  } cases[] = {
      {"", 0xef46db3751d8e999ull},
      {"a", 0xd24ec4f1a98c6e5bull},
      {"abc", 0x44bc2cf5ad770999ull},
      {"123456789", 0x8cb841db40e6ae83ull},
      {data.substr(0, 3), 0x22c08528601d4f27ull},
      {data.substr(0, 31), 0xe4a0e629e519a4aeull},
      {data.substr(0, 32), 0xcc6b8aaada790b2dull},
      {data.substr(0, 33), 0x35ec49850475a832ull},
      {data.substr(0, 64), 0x155ccce4bf32befcull},
      {data.substr(0, 100), 0x4826e367566ea023ull},
      {data, 0x128da10cfbdc59d9ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TContentHash::Of(c.Bytes), c.Hash) << c.Bytes.size() << " bytes";
    TContentHash fed;
    for (const char ch : c.Bytes) fed.Update(&ch, 1);
    EXPECT_EQ(fed.Value(), c.Hash) << c.Bytes.size() << " bytes, one at a time";
  }
}

TEST(ContentHash, SameWhereverTheStreamIsCut) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 37 + 11));
  for (const std::size_t size : {0u, 1u, 3u, 8u, 31u, 32u, 33u, 64u, 95u, 1000u}) {
    const std::string whole = data.substr(0, size);
    const std::uint64_t expected = TContentHash::Of(whole);
    for (std::size_t cut = 0; cut <= size; cut += (size < 70 ? 1 : 29)) {
      TContentHash hash;
      hash.Update(whole.substr(0, cut));
      hash.Update(whole.substr(cut));
      EXPECT_EQ(hash.Value(), expected) << "size " << size << " cut " << cut;
    }
  }
}

TEST(ContentHash, TellsNearlyEqualStreamsApart) {
  std::string base(100, 'a');
  std::set<std::uint64_t> seen{TContentHash::Of(base), TContentHash::Of("")};
  for (std::size_t i = 0; i < base.size(); ++i) {
    std::string changed = base;
    changed[i] = 'b';
    EXPECT_TRUE(seen.insert(TContentHash::Of(changed)).second) << "byte " << i;
  }
  // A longer run of the same byte, and a zero byte added, are other streams.
  EXPECT_TRUE(seen.insert(TContentHash::Of(base + "a")).second);
  EXPECT_TRUE(seen.insert(TContentHash::Of(base + std::string(1, '\0'))).second);
}

}  // namespace
}  // namespace folion
