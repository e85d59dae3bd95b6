/*
 * Keeps two maps in step: one from type number to registration, used when loading, and one from
 * C++ type to number, used when storing. A lookup by object goes through the second map and then
 * the first.
 */
#include "tv/stream/stream_registry.h"

#include <map>
#include <stdexcept>
#include <string>

namespace {

struct Registry {
  std::map<TStreamType, TStreamRegistration> by_number;
  std::map<std::type_index, TStreamType> by_type;
};

// One registry per process, built on first use so that registrations made
// during static initialisation are safe.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterType(TStreamType number, std::type_index type, TLoadFunction load, TStoreFunction store) {
  if (number == 0) throw std::logic_error("stream type number 0 stands for no object");
  if (load == nullptr || store == nullptr)
    throw std::logic_error("stream type " + std::to_string(number) + " needs a load and a store function");
  Registry& registry = TheRegistry();
  auto by_number = registry.by_number.find(number);
  if (by_number != registry.by_number.end()) {
    // The functions registered first stay in force, even if this call passes different ones.
    if (by_number->second.type == type) return;
    throw std::logic_error("stream type " + std::to_string(number) + " is already registered for " +
                           by_number->second.type.name() + ", not " + type.name());
  }
  auto by_type = registry.by_type.find(type);
  if (by_type != registry.by_type.end())
    throw std::logic_error(std::string(type.name()) + " is already registered as stream type " +
                           std::to_string(by_type->second) + ", not " + std::to_string(number));
  // Both conflict checks come before either insertion, so a refused registration leaves the maps
  // as they were. Entries are never erased and map nodes do not move, so pointers handed out by
  // FindStreamType outlast later registrations.
  registry.by_number.emplace(number, TStreamRegistration{number, type, load, store});
  registry.by_type.emplace(type, number);
}

const TStreamRegistration* FindStreamType(TStreamType number) {
  const Registry& registry = TheRegistry();
  auto it = registry.by_number.find(number);
  return it == registry.by_number.end() ? nullptr : &it->second;
}

const TStreamRegistration* FindStreamType(const TStreamable& object) {
  const Registry& registry = TheRegistry();
  // typeid gives the dynamic type, so an object of an unregistered class derived from a registered
  // one is not found.
  auto it = registry.by_type.find(std::type_index(typeid(object)));
  return it == registry.by_type.end() ? nullptr : FindStreamType(it->second);
}
