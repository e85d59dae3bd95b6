#pragma once

// Collections: lists of owned items with a modelled capacity that grows in
// steps, and sorted collections searched by binary search.

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

// The most items a collection can hold.
inline constexpr int kMaxCollectionSize = 16380;

// A list of items owned by the collection (values, or std::unique_ptr for
// objects). `Limit` is the capacity the collection reports and stores: when
// an item is added to a full collection the capacity grows by `Delta` (by one
// when the step is 0), never past kMaxCollectionSize; deleting items never
// lowers it. An index outside the items is a programming error and throws
// std::out_of_range.
template <class T>
class TCollection {
 public:
  TCollection(int limit, int delta) {
    SetDelta(delta);
    SetLimit(limit);
  }
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  virtual ~TCollection() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  int Limit() const { return limit_; }
  int Delta() const { return delta_; }
  // Sets the growth step, 0 to kMaxCollectionSize.
  void SetDelta(int delta) { delta_ = std::clamp(delta, 0, kMaxCollectionSize); }
  // Sets the capacity to `limit`, but never below Count and never above
  // kMaxCollectionSize.
  void SetLimit(int limit) { limit_ = std::clamp(limit, Count(), kMaxCollectionSize); }

  T& At(int index) { return items_.at(Checked(index)); }
  const T& At(int index) const { return items_.at(Checked(index)); }

  // Inserts `item` before position `index` (0..Count). Returns false, and
  // drops the item, when the collection already holds kMaxCollectionSize
  // items.
  bool AtInsert(int index, T item) {
    if (index < 0 || index > Count()) throw std::out_of_range("collection index out of range");
    if (Count() >= kMaxCollectionSize) return false;
    if (Count() == limit_) limit_ = std::min(limit_ + std::max(delta_, 1), kMaxCollectionSize);
    items_.insert(items_.begin() + index, std::move(item));
    return true;
  }
  // Replaces the item at `index`.
  void AtPut(int index, T item) { items_.at(Checked(index)) = std::move(item); }
  // Removes the item at `index` and hands it to the caller.
  T AtDelete(int index) {
    T item = std::move(items_.at(Checked(index)));
    items_.erase(items_.begin() + index);
    return item;
  }
  // Removes the item at `index` and destroys it.
  void AtFree(int index) { AtDelete(index); }
  // Removes and destroys the first item equal to `item`; false when none is.
  bool Free(const T& item) {
    int index = IndexOf(item);
    if (index < 0) return false;
    AtFree(index);
    return true;
  }
  // Destroys every item; the capacity stays.
  void FreeAll() { items_.clear(); }

  // Appends `item` (a sorted collection puts it in its place instead).
  // Returns the item's index, or -1 when it was not added.
  virtual int Insert(T item) {
    int index = Count();
    return AtInsert(index, std::move(item)) ? index : -1;
  }
  // The index of the first item equal to `item`, or -1.
  virtual int IndexOf(const T& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }

  template <class F>
  void ForEach(F&& f) {
    for (T& item : items_) f(item);
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const T& item : items_) f(item);
  }
  // The index of the first item for which `test` holds, or -1.
  template <class F>
  int FirstThat(F&& test) const {
    auto it = std::find_if(items_.begin(), items_.end(), test);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("collection index out of range");
    return static_cast<std::size_t>(index);
  }

  std::vector<T> items_;
  int limit_ = 0;
  int delta_ = 0;
};

// A collection kept in the order of Compare. Insert puts an item in its
// place; with Duplicates false (the default) it refuses an item whose key
// equals one already held. AtInsert and AtPut place items where they are told
// (a collection loaded from a stream keeps the stored order).
template <class T>
class TSortedCollection : public TCollection<T> {
 public:
  using TCollection<T>::TCollection;

  bool Duplicates() const { return duplicates_; }
  void SetDuplicates(bool duplicates) { duplicates_ = duplicates; }

  // Negative when a sorts before b, 0 when equal, positive after.
  virtual int Compare(const T& a, const T& b) const = 0;

  // Binary search for `key`. Returns true and the index of the first equal
  // item when one is held; otherwise false and the index where `key` would
  // go.
  bool Search(const T& key, int& index) const {
    int low = 0;
    int high = this->Count();
    while (low < high) {
      int mid = low + (high - low) / 2;
      if (Compare(this->At(mid), key) < 0)
        low = mid + 1;
      else
        high = mid;
    }
    index = low;
    return low < this->Count() && Compare(this->At(low), key) == 0;
  }

  // Inserts in order; an equal item is refused unless Duplicates is true, and
  // goes after its equals when it is. Returns the item's index, or -1 when it
  // was not added (an equal key, or the collection is full).
  int Insert(T item) override {
    int index = 0;
    if (Search(item, index)) {
      if (!duplicates_) return -1;
      while (index < this->Count() && Compare(this->At(index), item) == 0) ++index;
    }
    return this->AtInsert(index, std::move(item)) ? index : -1;
  }

  // The index of an item equal to `item` by Compare, or -1. A collection
  // loaded out of order is searched item by item when the binary search
  // misses.
  int IndexOf(const T& item) const override {
    int index = 0;
    if (Search(item, index)) return index;
    for (index = 0; index < this->Count(); ++index)
      if (Compare(this->At(index), item) == 0) return index;
    return -1;
  }

 private:
  bool duplicates_ = false;
};
