/*
 * Gives two sorted string collections their ordering, length limit and stream form. Both share the
 * load and store templates, which must read and write the fields in the same order; the classes
 * differ in Compare and in type number.
 */
#include "tv/stream/string_collection.h"

#include <algorithm>
#include <cstring>

#include "tv/stream/stream.h"

namespace {

template <class List>
std::unique_ptr<List> LoadStrings(TStream& s) {
  int count = s.ReadInt16();
  int limit = s.ReadInt16();
  int delta = s.ReadInt16();
  if (s.Status() != stOk) return std::make_unique<List>(0, 0);
  // The fields are signed, so a stored 0x8000 reads as -32768 and is refused here.
  if (count < 0 || limit < 0 || delta < 0 || count > kMaxCollectionSize) {
    s.Error(stError);
    return nullptr;
  }
  // A stored limit of 5 with a count of 8 gives a capacity of 8.
  auto list = std::make_unique<List>(std::max(limit, count), delta);
  for (int i = 0; i < count; ++i) {
    std::string text = s.ReadString();
    if (s.Status() != stOk) return list;
    list->AtInsert(list->Count(), std::move(text));
  }
  // If this last byte is missing, Read8 returns 0: duplicates are off, and the full list is
  // returned with the stream in error.
  list->SetDuplicates(s.Read8() != 0);
  return list;
}

template <class List>
void StoreStrings(const List& list, TStream& s) {
  s.WriteInt16(static_cast<std::int16_t>(list.Count()));
  s.WriteInt16(static_cast<std::int16_t>(list.Limit()));
  s.WriteInt16(static_cast<std::int16_t>(list.Delta()));
  list.ForEach([&s](const std::string& text) { s.WriteString(text); });
  s.Write8(list.Duplicates() ? 1 : 0);
}

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

}  // namespace

int TStringCollection::Compare(const std::string& a, const std::string& b) const {
  // memcmp compares as unsigned char, whatever the signedness of char.
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  // Only the common length was compared: "ab" and "abc" tie on two bytes, and then the sizes 2 and
  // 3 give -1.
  if (c != 0) return Sign(c);
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int TStringCollection::Insert(std::string item) {
  if (item.size() > kMaxStreamString) return -1;
  return TSortedCollection::Insert(std::move(item));
}

std::unique_ptr<TStringCollection> TStringCollection::Load(TStream& s) {
  return LoadStrings<TStringCollection>(s);
}

void TStringCollection::Store(TStream& s) const { StoreStrings(*this, s); }

int TStrCollection::Compare(const std::string& a, const std::string& b) const {
  // Strings that differ only after a zero byte compare equal here, though StoreStrings writes all
  // their bytes.
  return Sign(std::strcmp(a.c_str(), b.c_str()));
}

int TStrCollection::Insert(std::string item) {
  if (item.size() > kMaxStreamString) return -1;
  return TSortedCollection::Insert(std::move(item));
}

std::unique_ptr<TStrCollection> TStrCollection::Load(TStream& s) { return LoadStrings<TStrCollection>(s); }

void TStrCollection::Store(TStream& s) const { StoreStrings(*this, s); }

void RegisterObjects() {
  RegisterType<TStringCollection>(TStringCollection::kStreamType);
  RegisterType<TStrCollection>(TStrCollection::kStreamType);
}
