#include "roster/model/rescue.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "roster/model/roster_file.h"
#include "tv/stream/memory_stream.h"

namespace {

// How many numbered names are tried in one place before it counts as full.
constexpr int kRescueNames = 1000;

// The places a rescue file may go, in order, each ending in "/": the
// roster's own directory, then $HOME, $TMPDIR and /tmp; each place once.
std::vector<std::string> RescuePlaces(const std::string& roster_path) {
  std::vector<std::string> places;
  auto add = [&places](std::string place) {
    if (place.empty()) return;
    if (place.back() != '/') place += '/';
    for (const std::string& known : places)
      if (known == place) return;
    places.push_back(std::move(place));
  };
  std::size_t slash = roster_path.rfind('/');
  add(slash == std::string::npos ? std::string("./") : roster_path.substr(0, slash + 1));
  for (const char* variable : {"HOME", "TMPDIR"})
    if (const char* value = std::getenv(variable)) add(value);
  add("/tmp");
  return places;
}

}  // namespace

RescueResult WriteRescueFile(const TStringCollection& list, const std::string& file_name,
                             host::FileCalls& calls) {
  TMemoryStream stream;
  WriteRosterFile(stream, list);
  const std::string bytes(stream.Bytes().begin(), stream.Bytes().end());
  const std::string roster_path = file_name.empty() ? std::string("Untitled.RST") : file_name;
  const std::string name = roster_path.substr(roster_path.rfind('/') + 1) + ".save";

  // Nobody else may read the names; a roster file kept stricter still keeps
  // its own bits.
  mode_t mode = 0600;
  struct stat st {};
  if (!file_name.empty() && calls.Stat(file_name, st) == 0) mode &= st.st_mode;

  RescueResult result;
  for (const std::string& place : RescuePlaces(roster_path)) {
    const std::string base = place == "./" && file_name.empty() ? name : place + name;
    host::WriteResult written;
    for (int n = 0; n < kRescueNames; ++n) {
      const std::string path = n == 0 ? base : base + "." + std::to_string(n);
      written = host::CreateNewFile(path, bytes, mode, calls);
      if (written.Ok()) {
        result.path = path;
        return result;
      }
      if (!(written.step == host::WriteStep::Create && written.error == EEXIST)) break;
    }
    if (!result.error.empty()) result.error += "; ";
    const bool all_taken = written.step == host::WriteStep::Create && written.error == EEXIST;
    result.error +=
        place + ": " + (all_taken ? std::string("too many rescue files already") : written.Reason());
    for (const host::LeftFile& left : written.left_behind)
      result.error += " (" + left.path + " could not be removed)";
  }
  return result;
}
