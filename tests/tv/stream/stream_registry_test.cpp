/*
 * Checks how objects travel through a stream by type number. Put looks up the number of the
 * object's exact type, writes it and lets the object store its fields; Get reads a number and
 * calls the matching loader, which may call Get again for nested objects. Pair nests in this way
 * and serves most tests, while the other two types stand for objects that Put must refuse.
 */
#include "tv/stream/stream_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tv/stream/memory_stream.h"
#include "tv/stream/string_collection.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Content(const TMemoryStream& s) { return Bytes(s.Bytes().begin(), s.Bytes().end()); }

// A small record with a nested object, so Get runs inside a load.
struct Pair : TStreamable {
  static constexpr TStreamType kStreamType = 9001;
  std::uint16_t value = 0;
  std::unique_ptr<TStreamable> inner;

  static std::unique_ptr<Pair> Load(TStream& s) {
    auto pair = std::make_unique<Pair>();
    pair->value = s.Read16();
    // The inner object carries its own type number; a stored 0 gives null here and ends the
    // nesting.
    pair->inner = s.Get();
    return pair;
  }
  void Store(TStream& s) const override {
    s.Write16(value);
    s.Put(inner.get());
  }
};

struct Unregistered : TStreamable {
  void Store(TStream& s) const override { s.Write8(1); }
};

// Inherits the number constant and Store from Pair, yet it is a type of its own to the registry.
struct Other : Pair {};

class StreamRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterType<Pair>(Pair::kStreamType); }
};

TEST_F(StreamRegistryTest, PutWritesTheNumberThenTheFieldsAndGetRebuildsThem) {
  Pair outer;
  outer.value = 7;
  auto inner = std::make_unique<Pair>();
  inner->value = 8;
  outer.inner = std::move(inner);

  TMemoryStream s;
  s.Put(&outer);
  // 9001 is 0x2329, stored low byte first as 29 23. The inner object follows the outer value
  // directly, and the last two zeros are its own empty inner pointer.
  EXPECT_EQ(Content(s), (Bytes{0x29, 0x23, 7, 0, 0x29, 0x23, 8, 0, 0, 0}));

  s.Seek(0);
  auto loaded = s.Get();
  auto* pair = dynamic_cast<Pair*>(loaded.get());
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->value, 7);
  auto* nested = dynamic_cast<Pair*>(pair->inner.get());
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->value, 8);
  EXPECT_EQ(nested->inner, nullptr);
  EXPECT_EQ(s.Status(), stOk);
}

TEST_F(StreamRegistryTest, EdgesOfGetAndPut) {
  TMemoryStream zero(Bytes{0, 0});
  EXPECT_EQ(zero.Get(), nullptr);
  EXPECT_EQ(zero.Status(), stOk) << "0 is no object, not an error";

  TMemoryStream unknown(Bytes{0x39, 0x05});
  EXPECT_EQ(unknown.Get(), nullptr);
  EXPECT_EQ(unknown.Status(), stGetError);
  // The error information carries the number that was not found.
  EXPECT_EQ(unknown.ErrorInfo(), 0x0539);

  TMemoryStream put;
  put.Put(nullptr);
  EXPECT_EQ(Content(put), (Bytes{0, 0}));
  Unregistered stray;
  put.Put(stray);
  EXPECT_EQ(put.Status(), stPutError);
  EXPECT_EQ(Content(put), (Bytes{0, 0})) << "nothing of an unregistered object is written";

  // A derived type is not its registered base: its number is its own.
  Other other;
  TMemoryStream derived;
  derived.Put(other);
  EXPECT_EQ(derived.Status(), stPutError);
}

TEST_F(StreamRegistryTest, DeepNestingIsRefusedNotFollowed) {
  Bytes deep;
  // Each group of four bytes is a Pair with value 0 whose inner object is the next group.
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {0x29, 0x23, 0, 0});
  TMemoryStream s(deep);
  s.Get();
  // Following every level would recurse 100000 deep and then run out of data, which is a read
  // error; this status shows that Get stopped earlier.
  EXPECT_EQ(s.Status(), stGetError);
}

TEST_F(StreamRegistryTest, ANumberBelongsToOneTypeAndATypeToOneNumber) {
  EXPECT_NO_THROW(RegisterType<Pair>(Pair::kStreamType)) << "the same registration again is harmless";
  EXPECT_NO_THROW(RegisterObjects());
  EXPECT_NO_THROW(RegisterObjects());
  // The number is taken by Pair. The next two calls fail because Pair already has a number and
  // because 0 stands for no object.
  EXPECT_THROW(RegisterType<Other>(Pair::kStreamType), std::logic_error);
  EXPECT_THROW(RegisterType<Pair>(9002), std::logic_error);
  EXPECT_THROW(RegisterType<Other>(0), std::logic_error);
  // The refused registration must not leave an entry behind.
  EXPECT_EQ(FindStreamType(9002), nullptr);
  ASSERT_NE(FindStreamType(51), nullptr);
  EXPECT_EQ(FindStreamType(51)->type, std::type_index(typeid(TStringCollection)));
  ASSERT_NE(FindStreamType(69), nullptr);
  EXPECT_EQ(FindStreamType(50), nullptr);
}

}  // namespace
