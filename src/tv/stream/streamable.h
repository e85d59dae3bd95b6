#pragma once

// The root of every object that can travel through an object stream.

class TStream;

// An object that a stream can store and rebuild. A stored object is its
// registered 16-bit type number followed by what its Store writes; the type's
// load function (registered with the same number, see stream_registry.h)
// reads exactly those bytes back. Objects are owned through std::unique_ptr
// wherever a stream hands them out.
class TStreamable {
 public:
  virtual ~TStreamable() = default;

  // Writes the object's fields, without its type number, to `s`.
  virtual void Store(TStream& s) const = 0;

 protected:
  TStreamable() = default;
  TStreamable(const TStreamable&) = default;
  TStreamable& operator=(const TStreamable&) = default;
};

// The framework's name for the root of plain stored records.
using TObject = TStreamable;
