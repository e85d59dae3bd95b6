#pragma once

// The stream registry: which 16-bit type number stands for which object type
// in a stream, and how to load and store that type.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "tv/stream/streamable.h"

class TStream;

using TStreamType = std::uint16_t;

// Builds an object from the bytes behind its type number.
using TLoadFunction = std::unique_ptr<TStreamable> (*)(TStream&);
// Writes an object's bytes behind its type number.
using TStoreFunction = void (*)(const TStreamable&, TStream&);

struct TStreamRegistration {
  TStreamType number = 0;
  std::type_index type = typeid(void);
  TLoadFunction load = nullptr;
  TStoreFunction store = nullptr;
};

// Registers `type` under `number` for the whole process. Registering the same
// number for the same type again changes nothing, so a group of
// registrations may run more than once (every application object runs them).
// Throws std::logic_error at once for a programming error: number 0 (it
// stands for "no object"), a null load or store function, a number already
// taken by another type, or a type already registered under another number.
void RegisterType(TStreamType number, std::type_index type, TLoadFunction load, TStoreFunction store);

// The registration for a number, or nullptr.
const TStreamRegistration* FindStreamType(TStreamType number);
// The registration for an object's exact dynamic type, or nullptr.
const TStreamRegistration* FindStreamType(const TStreamable& object);

// Registers T under `number`, loaded by the static `T::Load(TStream&)`, which
// returns std::unique_ptr<T> (or one of a base of T), and stored by T's Store.
template <class T>
void RegisterType(TStreamType number) {
  RegisterType(
      number, typeid(T), [](TStream& s) -> std::unique_ptr<TStreamable> { return T::Load(s); },
      [](const TStreamable& object, TStream& s) { object.Store(s); });
}
