// The build's resource generator. `rollkit_resgen write FILE` builds every
// form of the program and stores it under its key in a fresh resource file;
// `rollkit_resgen list FILE` shows the keys and the kind of object stored
// under each, for a file of its own or for the data behind an executable.

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "resources/forms.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/stream_registry.h"

namespace {

int Write(const char* path) {
  auto stream = std::make_unique<TBufStream>(path, stCreate, 1024);
  if (stream->Status() != stOk) {
    std::fprintf(stderr, "rollkit_resgen: cannot create %s: %s\n", path, std::strerror(stream->ErrorInfo()));
    return 1;
  }
  TResourceFile resources(std::move(stream), TResourceMode::Create);
  WriteProgramResources(resources);
  if (resources.Stream().Status() != stOk) {
    const int error = resources.Stream().ErrorInfo();
    std::fprintf(stderr, "rollkit_resgen: writing %s failed (stream status %d%s%s)\n", path,
                 static_cast<int>(resources.Stream().Status()), error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
    return 1;
  }
  return 0;
}

int List(const char* path) {
  auto stream = std::make_unique<TBufStream>(path, stOpenRead, 1024);
  TResourceFile resources(std::move(stream));
  if (resources.Stream().Status() != stOk) {
    std::fprintf(stderr, "rollkit_resgen: %s %s\n", path,
                 resources.State() == TResourceState::ChecksumMismatch
                     ? "holds resource data whose checksum does not match"
                     : "holds no readable resource data");
    return 1;
  }
  for (int i = 0; i < resources.Count(); ++i) {
    const std::string& key = resources.KeyAt(i);
    std::unique_ptr<TStreamable> object = resources.Get(key);
    if (!object) {
      std::printf("%-16s unreadable\n", key.c_str());
      continue;
    }
    const TStreamable& stored = *object;
    const TStreamRegistration* reg = FindStreamType(stored);
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(stored).name(), nullptr, nullptr, &status);
    std::printf("%-16s %s (stream type %u)\n", key.c_str(), status == 0 ? name : typeid(stored).name(),
                reg ? static_cast<unsigned>(reg->number) : 0U);
    std::free(name);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterProgramTypes();
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
  std::fprintf(stderr, "usage: rollkit_resgen write FILE | list FILE\n");
  return 2;
}
