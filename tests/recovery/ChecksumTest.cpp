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
