/*
 * Checks the collections from the plain indexed one up to the sorted string lists: how capacity
 * grows, who owns an item, how strings are ordered and what the stored form looks like. Insert
 * reports the index an item landed at, or -1 when it is refused, and many checks rest on that
 * result.
 */
#include "tv/stream/collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "tv/stream/memory_stream.h"
#include "tv/stream/string_collection.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> Items(const TSortedCollection<std::string>& c) { return {c.begin(), c.end()}; }

TEST(CollectionTest, CapacityGrowsByDeltaWhenFullAndNeverShrinks) {
  TStringCollection names(45, 15);
  std::vector<int> limits;
  for (int i = 0; i < 100; ++i) {
    ASSERT_GE(names.Insert("Name " + std::to_string(1000 + i)), 0);
    // Notes a limit only when it changes. The 46th name raises 45 to 60 and the 91st raises 90 to
    // 105, which is enough for 100.
    if (limits.empty() || limits.back() != names.Limit()) limits.push_back(names.Limit());
  }
  EXPECT_EQ(limits, (std::vector<int>{45, 60, 75, 90, 105}));
  while (names.Count() > 3) names.AtFree(0);
  EXPECT_EQ(names.Limit(), 105);
  EXPECT_EQ(names.Delta(), 15);
}

TEST(CollectionTest, AZeroStepStillGrowsAndTheMaximumIsRefused) {
  TCollection<int> c(1, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.Insert(i), i);
  // With a step of 0 the limit rises just as far as needed, from 1 to 3 for three items.
  EXPECT_EQ(c.Limit(), 3);

  TCollection<int> big(kMaxCollectionSize + 100, 100);
  // A larger starting limit is cut down to the maximum instead of being refused.
  EXPECT_EQ(big.Limit(), kMaxCollectionSize);
  for (int i = 0; i < kMaxCollectionSize; ++i) ASSERT_EQ(big.Insert(i), i);
  EXPECT_EQ(big.Insert(1), -1);
  EXPECT_FALSE(big.AtInsert(0, 1));
  EXPECT_EQ(big.Count(), kMaxCollectionSize);
}

TEST(CollectionTest, OwnedItemsComeOutOrAreDestroyed) {
  TCollection<std::unique_ptr<int>> c(2, 2);
  c.Insert(std::make_unique<int>(1));
  c.Insert(std::make_unique<int>(2));
  // The order is now 1, 3, 2, and the third item has raised the limit from 2 to 4. AtDelete then
  // hands the 1 to the caller, while AtFree destroys the 3.
  c.AtInsert(1, std::make_unique<int>(3));
  std::unique_ptr<int> taken = c.AtDelete(0);
  EXPECT_EQ(*taken, 1);
  EXPECT_EQ(*c.At(0), 3);
  c.AtFree(0);
  EXPECT_EQ(*c.At(0), 2);
  EXPECT_EQ(c.IndexOf(c.At(0)), 0);
  EXPECT_THROW(c.At(1), std::out_of_range);
  EXPECT_THROW(c.AtInsert(3, nullptr), std::out_of_range);
  EXPECT_EQ(c.Limit(), 4);
}

TEST(SortedCollectionTest, StringsSortByUnsignedCodesPrefixFirstAndRefuseEquals) {
  TStringCollection names(10, 5);
  for (const char* name : {"Baker, Bo", "able", "\xE9t\xE9", "Able", "Ab", "Zed"}) names.Insert(name);
  // The \xE9 string comes last because codes compare as unsigned; as signed chars they would be
  // negative and sort first.
  EXPECT_EQ(Items(names), (std::vector<std::string>{"Ab", "Able", "Baker, Bo", "Zed", "able", "\xE9t\xE9"}));

  EXPECT_EQ(names.Insert("Able"), -1);
  EXPECT_EQ(names.Count(), 6);
  EXPECT_EQ(names.Insert(std::string(256, 'x')), -1);
  int index = -1;
  EXPECT_TRUE(names.Search("Baker, Bo", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(names.Search("B", index));
  // When the search fails, index is the place where the string would go: "B" belongs after "Able"
  // and before "Baker, Bo".
  EXPECT_EQ(index, 2);
  EXPECT_EQ(names.IndexOf("Zed"), 3);
  EXPECT_TRUE(names.Free("Zed"));
  EXPECT_EQ(names.IndexOf("Zed"), -1);

  names.SetDuplicates(true);
  // The new "Able" goes behind its equal at index 1. The count is 6 again because "Zed" was freed.
  EXPECT_EQ(names.Insert("Able"), 2);
  EXPECT_EQ(names.Count(), 6);
}

TEST(SortedCollectionTest, AZeroByteEndsAStrCollectionComparisonOnly) {
  TStrCollection c_strings(4, 4);
  // The length is passed because a string built from the bare literal would end at the zero byte.
  c_strings.Insert(std::string("a\0b", 3));
  EXPECT_EQ(c_strings.Insert(std::string("a\0c", 3)), -1);
  TStringCollection strings(4, 4);
  strings.Insert(std::string("a\0b", 3));
  EXPECT_EQ(strings.Insert(std::string("a\0c", 3)), 1);
}

TEST(StringCollectionTest, StreamFormRoundTrips) {
  TStringCollection names(45, 15);
  names.Insert("Cole, Cy");
  names.Insert(std::string(255, 'z'));
  names.Insert("");
  TMemoryStream s;
  names.Store(s);
  std::span<const std::uint8_t> bytes = s.Bytes();
  // Three 16-bit fields (count, limit, step) and one single byte precede or accompany the strings,
  // each of which has its own length byte: 273 bytes in all. Store writes no type number, so Load
  // is called directly below and not through Get.
  ASSERT_EQ(bytes.size(), 6u + 1 + (1 + 8) + (1 + 255) + 1);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (Bytes{3, 0, 45, 0, 15, 0, 0}));

  s.Seek(0);
  auto loaded = TStringCollection::Load(s);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Items(*loaded), Items(names));
  EXPECT_EQ(loaded->Limit(), 45);
  EXPECT_EQ(loaded->Delta(), 15);
  EXPECT_FALSE(loaded->Duplicates());
  EXPECT_EQ(s.Status(), stOk);
}

}  // namespace
