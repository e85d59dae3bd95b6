#pragma once

// Sorted collections of 8-bit strings and their stream form.

#include <memory>
#include <string>

#include "tv/stream/collection.h"
#include "tv/stream/stream_registry.h"
#include "tv/stream/streamable.h"

// A sorted collection of strings of up to 255 8-bit characters, compared by
// character codes byte by byte, a string before every longer string that
// starts with it.
//
// Stream form, behind the type number: Count, Limit and Delta as signed
// 16-bit integers, then Count strings (length byte and characters), then the
// Duplicates byte (0 false, anything else true).
class TStringCollection : public TSortedCollection<std::string>, public TStreamable {
 public:
  static constexpr TStreamType kStreamType = 51;

  TStringCollection(int limit, int delta) : TSortedCollection(limit, delta) {}

  int Compare(const std::string& a, const std::string& b) const override;
  // As the sorted collection's Insert; a string longer than 255 characters
  // is refused too (-1), since no stream could hold it.
  int Insert(std::string item) override;

  // Reads the stream form. The strings are kept in stored order and as
  // stored: no sorting, no dropping of equal strings. The capacity is the
  // stored Limit, at most kMaxCollectionSize and never below Count.
  // - Stored counts that no list can have (a negative Count, Limit or Delta,
  //   or a Count above kMaxCollectionSize) set stError and give nullptr.
  // - When the stream ends inside the counts, the result is an empty list
  //   with capacity and step 0; when it ends inside the strings, the result
  //   holds the strings read whole. The stream's status tells either case.
  // Memory grows only with the strings actually read.
  static std::unique_ptr<TStringCollection> Load(TStream& s);
  void Store(TStream& s) const override;
};

// A sorted collection of strings compared as zero-terminated strings (a zero
// byte ends the comparison), with the same stream form as TStringCollection.
class TStrCollection : public TSortedCollection<std::string>, public TStreamable {
 public:
  static constexpr TStreamType kStreamType = 69;

  TStrCollection(int limit, int delta) : TSortedCollection(limit, delta) {}

  int Compare(const std::string& a, const std::string& b) const override;
  int Insert(std::string item) override;

  static std::unique_ptr<TStrCollection> Load(TStream& s);
  void Store(TStream& s) const override;
};

// Registers the collection types: 51 TStringCollection and 69 TStrCollection.
// A collection of arbitrary items has no stream form, so 50 stays unused.
// Safe to call more than once.
void RegisterObjects();
