/*
 * Reads directories into sorted entries, matches wildcards, and converts host names and paths for
 * the screen and back. Names stay in the host's bytes for calls to the system, with a separate
 * text for display. Directory paths are kept absolute with a closing '/', as NormalDirectory and
 * CurrentDirectory return them, and ReadDirectory depends on that because it joins names to them
 * directly. Paths are resolved as text only, without asking the file system.
 */
#include "tv/file_list_model.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "text/cp437.h"

namespace {

// Folds only a to z, whatever the locale, so the bytes of UTF-8 letters are compared as they are.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Iterative matching with one backtracking point per '*': linear in practice
// and never recursive, whatever the pattern.
bool MatchFolded(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    // A '*' in the pattern is always a wildcard, also where the name holds
    // a '*' of its own.
    if (p < pattern.size() && pattern[p] == '*') {
      // The '*' matches nothing at first. Only the latest one is remembered, since an earlier one
      // never needs to stretch again.
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more character and tries again from there. For "*.RST" and
      // "A.B.RST" the first dot matches but R does not fit B, so the '*' grows until it covers
      // "A.B".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over once closing '*' marks are skipped means no match: "A.RST" does not match
  // "A.RS".
  return p == pattern.size();
}

int CompareNames(const std::string& a, const std::string& b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    auto ca = static_cast<unsigned char>(FoldAscii(a[i]));
    auto cb = static_cast<unsigned char>(FoldAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Names equal but for case get a fixed order by their bytes, "A" before "a", so a listing does
  // not depend on the order readdir gives.
  return a.compare(b);
}

bool EntryBefore(const TFileEntry& a, const TFileEntry& b) { return CompareNames(a.name, b.name) < 0; }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Without this case "*.*" would miss names that have no dot, such as "README".
  if (pattern == "*.*") return true;
  return MatchFolded(pattern, name);
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::vector<TFileEntry> ReadDirectory(const std::string& directory, std::string_view wildcard) {
  std::vector<TFileEntry> files;
  std::vector<TFileEntry> dirs;
  // A wildcard such as ".*" asks for hidden files; hidden directories are left out in any case.
  bool show_hidden = !wildcard.empty() && wildcard.front() == '.';
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  // A directory that cannot be opened gives no error: the result then holds only the parent entry,
  // or nothing for the root.
  if (dir) {
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool hidden = name.front() == '.';
      struct stat st {};
      // stat follows links, so a link is listed as what it points to. A dangling link, or an entry
      // removed since it was read, is skipped.
      if (::stat((directory + name).c_str(), &st) != 0) continue;
      TFileEntry item;
      item.name = name;
      item.size = static_cast<std::uint64_t>(st.st_size);
      item.modified = st.st_mtime;
      if (S_ISDIR(st.st_mode)) {
        if (hidden) continue;
        item.kind = TFileEntry::Kind::Directory;
        item.shown = HostNameToDisplay(name) + "/";
        dirs.push_back(std::move(item));
      } else if (S_ISREG(st.st_mode)) {
        // The wildcard applies to files only, so directories stay reachable under any wildcard.
        // Devices, pipes and sockets fit neither branch and are not listed.
        if ((hidden && !show_hidden) || !WildcardMatch(wildcard, name)) continue;
        item.kind = TFileEntry::Kind::File;
        item.shown = HostNameToDisplay(name);
        files.push_back(std::move(item));
      }
    }
  }
  // Sorted apart, so that files come first, then directories, with the parent entry at the very
  // end.
  std::sort(files.begin(), files.end(), EntryBefore);
  std::sort(dirs.begin(), dirs.end(), EntryBefore);
  std::vector<TFileEntry> result = std::move(files);
  result.insert(result.end(), std::make_move_iterator(dirs.begin()), std::make_move_iterator(dirs.end()));
  if (directory != "/") {
    TFileEntry parent;
    parent.kind = TFileEntry::Kind::Parent;
    parent.name = "..";
    parent.shown = "../";
    struct stat st {};
    if (::stat((directory + "..").c_str(), &st) == 0) parent.modified = st.st_mtime;
    result.push_back(std::move(parent));
  }
  return result;
}

std::string HostNameToDisplay(std::string_view host_name) {
  std::string shown;
  std::size_t at = 0;
  while (at < host_name.size()) {
    text::Utf8Step step = text::DecodeUtf8(host_name.substr(at));
    // One byte that is not UTF-8, or one character without a code page 437 form, returns the whole
    // name unchanged, so the result never mixes converted and raw parts.
    if (step.status != text::Utf8Step::Status::Ok) return std::string(host_name);
    std::optional<std::uint8_t> byte = text::UnicodeToCp437(step.ch);
    if (!byte) return std::string(host_name);
    shown.push_back(static_cast<char>(*byte));
    at += step.length;
  }
  return shown;
}

std::string DisplayToHostName(std::string_view shown) {
  std::string host;
  for (char c : shown) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      host.push_back(c);
    else
      text::AppendUtf8(host, text::Cp437ToUnicode(byte));
  }
  return host;
}

// The file name is never cut, so the result can be wider than `width`.
// "/home/user/projects/NAME.RST" at width 24 leaves room for 13 characters of directory and
// becomes ".../projects/NAME.RST".
std::string ShortenedPath(std::string_view shown_path, std::size_t width) {
  static constexpr std::string_view kGap = "...";
  if (shown_path.size() <= width) return std::string(shown_path);
  // A directory's path ends in '/': its own name is the last part before it.
  const std::size_t end =
      shown_path.size() > 1 && shown_path.back() == '/' ? shown_path.size() - 2 : std::string_view::npos;
  const std::size_t slash = shown_path.rfind('/', end);
  if (slash == std::string_view::npos) return std::string(shown_path);
  const std::string_view name = shown_path.substr(slash + 1);
  const std::string_view directory = shown_path.substr(0, slash + 1);  // ends in '/'
  const std::size_t used = kGap.size() + name.size();
  // At least the '/' before the name stays, so that the name reads as one.
  const std::size_t room = used < width ? std::max<std::size_t>(width - used, 1) : 1;
  std::size_t start = directory.size() - std::min(room, directory.size());
  const std::size_t boundary = directory.find('/', start);
  // Moves the cut forward to the next '/', so that no directory name starts in the middle. If only
  // the closing '/' is left, the cut stays: at width 20 the example gives "...projects/NAME.RST".
  if (boundary != std::string_view::npos && boundary + 1 < directory.size()) start = boundary;
  return std::string(kGap) + std::string(directory.substr(start)) + std::string(name);
}

std::string PathForMessage(std::string_view host_path) {
  return ShortenedPath(HostNameToDisplay(host_path), kMessagePathWidth);
}

// The paths are worked out here rather than by the C++ library's
// filesystem paths, which would bring their whole text and locale machinery
// into the program for these few lines.
std::string LexicallyNormal(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> names;
  bool ends_as_directory = false;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    // A ".." with no name before it cannot be resolved in a relative path and is kept, so
    // "../../x" stays as it is. As this works on the text alone, "link/.." drops the link whatever
    // it points to.
    const bool climbs = name == ".." && !names.empty() && names.back() != "..";
    if (name == "." || climbs || (name == ".." && absolute)) {
      // Left out: "." itself, a name with the ".." that follows it, and
      // ".." at the root, which has nothing above it.
      if (climbs) names.pop_back();
      // What remains after "." or ".." is a directory, so "a/b/.." becomes "a/". A name that
      // follows clears this again.
      ends_as_directory = true;
    } else {
      names.push_back(name);
      ends_as_directory = false;
    }
  }
  if (path.back() == '/') ends_as_directory = true;
  std::string normal = absolute ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) normal += '/';
    normal.append(names[i]);
  }
  // A relative path whose names all cancel out, such as "a/..", is the current directory.
  if (names.empty()) return absolute ? normal : ".";
  if (ends_as_directory && names.back() != "..") normal += '/';
  return normal;
}

namespace {

std::optional<std::string> WorkingDirectory() {
  // With a null buffer getcwd allocates the text itself, so it must be released with free.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return std::nullopt;
  std::string text = cwd;
  std::free(cwd);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  const std::optional<std::string> cwd = WorkingDirectory();
  // When the working directory cannot be read, the path comes back still relative.
  if (!cwd) return path;
  return *cwd + (cwd->back() == '/' ? "" : "/") + path;
}

std::string NormalDirectory(std::string_view path, std::string_view base) {
  // A base that ends in '/' gives a doubled one here, which LexicallyNormal removes. An empty path
  // stands for the base itself.
  std::string joined =
      !path.empty() && path.front() == '/' ? std::string(path) : std::string(base) + "/" + std::string(path);
  std::string normal = LexicallyNormal(joined);
  if (normal.empty() || normal.back() != '/') normal += '/';
  return normal;
}

std::string CurrentDirectory() {
  // Falls back to the root, so that callers get an absolute path in any case.
  std::string text = WorkingDirectory().value_or("/");
  if (text.back() != '/') text += '/';
  return text;
}

// Gives local time, or an empty text when the time cannot be converted. The day is padded with a
// blank and the hour with a zero, which keeps the columns aligned.
std::string FormatFileTime(std::time_t when) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm parts{};
  if (::localtime_r(&when, &parts) == nullptr) return std::string();
  char text[40];
  std::snprintf(text, sizeof text, "%s %2d, %4d  %02d:%02d", kMonths[parts.tm_mon % 12], parts.tm_mday,
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min);
  return text;
}
