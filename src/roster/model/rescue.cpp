/*
 * Keeps unsaved names in a side file and gets them back later. Writing and searching both walk the
 * list from RescuePlaces and derive the same ".save" name, so a change to either rule must reach
 * both or files already written are no longer found. The search reads its candidates through the
 * roster parser and hands back path, device and inode with the names. Removal takes that identity
 * and checks it again before it deletes; SaveRosterFile asks for it once the roster itself is
 * written.
 */
#include "roster/model/rescue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "host/file_identity.h"
#include "roster/model/roster_file.h"
#include "tv/stream/memory_stream.h"

namespace {

// How many numbered names are tried in one place before it counts as full.
constexpr int kRescueNames = 1000;

// The places a rescue file may go, in order, each ending in "/": the
// roster's own directory, then $HOME, $TMPDIR and /tmp; each place once.
std::vector<std::string> RescuePlaces(const std::string& roster_path) {
  std::vector<std::string> places;
  // Adds the closing slash before comparing, so "/tmp" and "/tmp/" count as one place; an unset or
  // empty variable adds none.
  auto add = [&places](std::string place) {
    if (place.empty()) return;
    if (place.back() != '/') place += '/';
    for (const std::string& known : places)
      if (known == place) return;
    places.push_back(std::move(place));
  };
  std::size_t slash = roster_path.rfind('/');
  // "/a/B.RST" gives "/a/", and a bare "B.RST" gives "./".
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
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name is taken whole.
  const std::string name = roster_path.substr(roster_path.rfind('/') + 1) + ".save";

  // Nobody else may read the names; a roster file kept stricter still keeps
  // its own bits.
  mode_t mode = 0600;
  struct stat st {};
  // The mask can only take bits away: 0644 leaves 0600, 0400 leaves 0400. When Stat fails, 0600
  // stands.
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
      // Only a taken name is worth another number; a full disk or missing directory would refuse
      // the next name too, so the place is given up.
      if (!(written.step == host::WriteStep::Create && written.Errno() == EEXIST)) break;
    }
    // Still true here only after the base name and .1 to .999 were all taken, since any other
    // failure left the loop early.
    const bool all_taken = written.step == host::WriteStep::Create && written.Errno() == EEXIST;
    std::string reason = all_taken ? std::string("too many rescue files already") : written.Error().reason;
    for (const host::LeftFile& left : written.left_behind)
      reason += " (" + left.path + " could not be removed)";
    result.refused.push_back(
        base::FailureAt(place, base::FailureBecause(std::move(reason), written.Errno())));
  }
  return result;
}

std::string RescueResult::Refusals() const {
  std::string clause;
  for (const base::Failure& failure : refused) {
    if (!clause.empty()) clause += "; ";
    clause += base::AsClause(failure);
  }
  return clause;
}

// --- Finding rescue files again ---------------------------------------------------

namespace {

// True when `entry` is `name` or `name` followed by "." and a number.
bool IsRescueName(std::string_view entry, std::string_view name) {
  // For "B.RST.save", the entry "B.RST.save.12" passes, while "B.RST.save." and "B.RST.save.1a" do
  // not.
  if (entry.substr(0, name.size()) != name) return false;
  std::string_view rest = entry.substr(name.size());
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Strictly later, down to the nanosecond: a rescue file stamped the same as the roster does not
// count.
bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A rescue file that counts, read.
struct Candidate {
  KeptFile file;
  struct timespec written {};
  std::unique_ptr<TStringCollection> names;  // null when it is not a whole roster file
};

}  // namespace

RescueSearch FindRescueFiles(const std::string& file_name,
                             const std::optional<struct timespec>& roster_modified, host::FileCalls& calls) {
  const std::string roster_path = file_name.empty() ? std::string("Untitled.RST") : file_name;
  const std::string name = roster_path.substr(roster_path.rfind('/') + 1) + ".save";
  std::vector<Candidate> candidates;
  for (const std::string& place : RescuePlaces(roster_path)) {
    DIR* dir = ::opendir(place.c_str());
    if (dir == nullptr) continue;
    // The entries are gathered and the directory closed before the first of them is opened.
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir))
      if (IsRescueName(entry->d_name, name)) entries.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& entry : entries) {
      const std::string path = place == "./" ? entry : place + entry;
      // Judged by the file opened, never by a look at the name first: a
      // link or a file of someone else's put there is not read.
      int fd = -1;
      if (calls.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, fd) != 0) continue;
      struct stat st {};
      const bool counts = calls.Fstat(fd, st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                          (st.st_mode & 022) == 0 &&
                          (!roster_modified || Later(st.st_mtim, *roster_modified));
      // One directory can be listed under two spellings, such as "./" and $HOME when the program
      // runs there, so files are told apart by device and inode, not by path.
      const bool seen = std::any_of(candidates.begin(), candidates.end(), [&st](const Candidate& c) {
        return c.file.device == st.st_dev && c.file.inode == st.st_ino;
      });
      host::FileNow now;
      if (counts && !seen) {
        // Made before the reading: if that or the parsing fails, names stays null and the file is
        // reported as damaged instead of vanishing.
        Candidate candidate;
        candidate.file = KeptFile{path, st.st_dev, st.st_ino};
        candidate.written = st.st_mtim;
        if (host::ReadOpenFile(fd, calls, now).Ok()) {
          RosterLoadResult read = ParseRosterBytes(path, now.bytes);
          if (read.outcome == RosterLoadOutcome::Opened) {
            // The parsed document ends with this block, so its names are copied out. Inserting at
            // Count() appends each one and so keeps the file's order.
            auto names = std::make_unique<TStringCollection>(read.document->StudentList().Limit(),
                                                             read.document->StudentList().Delta());
            names->SetDuplicates(read.document->StudentList().Duplicates());
            for (const std::string& kept : read.document->StudentList())
              names->AtInsert(names->Count(), kept);
            candidate.names = std::move(names);
          }
        }
        candidates.push_back(std::move(candidate));
      }
      calls.Close(fd);
    }
  }
  RescueSearch search;
  for (Candidate& candidate : candidates) {
    // On equal times the candidate met first stays, so the earlier place wins.
    if (!candidate.names) {
      search.damaged.push_back(candidate.file.path);
    } else if (search.found.path.empty() || Later(candidate.written, search.written)) {
      search.found = candidate.file;
      search.written = candidate.written;
      search.names = std::move(candidate.names);
    }
  }
  return search;
}

void RemoveRescueFile(const KeptFile& kept, host::FileCalls& calls) {
  if (kept.path.empty()) return;
  int fd = -1;
  if (calls.Open(kept.path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, fd) != 0) return;
  struct stat st {};
  // The path may have been given to another file since the search, so the file it opens now must
  // match the one found.
  const bool same = calls.Fstat(fd, st) == 0 && st.st_dev == kept.device && st.st_ino == kept.inode &&
                    st.st_uid == ::getuid();
  calls.Close(fd);
  if (same) calls.Remove(kept.path);
}

// Counts each name up for `kept` and down for `file`. Kept A, A, B against file A, C leaves A +1,
// B +1, C -1: two not in the file, one missing. Order plays no part.
NameDifference CompareNames(const TStringCollection& kept, const TStringCollection& file) {
  std::map<std::string, int> balance;
  for (const std::string& name : kept) ++balance[name];
  for (const std::string& name : file) --balance[name];
  NameDifference difference;
  for (const auto& [name, count] : balance) {
    if (count > 0) difference.not_in_file += count;
    if (count < 0) difference.missing -= count;
  }
  return difference;
}
