#pragma once

// What the file dialog shows of a directory, apart from any view: wildcard
// matching, the sorted listing, the conversion between host file names and
// the code page 437 text the screen shows, and the handling of directory
// paths. Every function here is plain and testable without a screen.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "tv/message_box.h"

// True when `name` matches `pattern`: '*' stands for any run of characters,
// '?' for one character, every other character for itself with ASCII
// letters matched without regard to case (roster files often come from
// systems that write names in lower case). A pattern "*.*" matches every
// name, with or without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when `text` holds a wildcard character ('*' or '?').
bool HasWildcard(std::string_view text);

// One entry of the file dialog's list.
struct TFileEntry {
  enum class Kind { File, Directory, Parent };
  Kind kind = Kind::File;
  std::string name;   // the name as the host gives it ("..", for the parent)
  std::string shown;  // the name as the screen shows it (code page 437), directories with '/'
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// The entries of `directory` (which ends in '/') in the dialog's order: the
// regular files whose names match `wildcard`, then the subdirectories, each
// part sorted by name without regard to ASCII case (ties by bytes), and last
// the parent directory (none at the root). Names starting with a dot are
// hidden unless `wildcard` starts with one; symbolic links count as what
// they point to; other kinds of file are left out. A directory that cannot
// be read gives no files and no subdirectories, only the parent entry.
std::vector<TFileEntry> ReadDirectory(const std::string& directory, std::string_view wildcard);

// A host file name as the screen shows it: a name in UTF-8 whose characters
// all exist in code page 437 is converted to it; any other name (ASCII, or
// bytes that are not such UTF-8) is shown byte for byte.
std::string HostNameToDisplay(std::string_view host_name);

// Text typed on the screen (code page 437) as a host file name: ASCII stays,
// other characters become UTF-8.
std::string DisplayToHostName(std::string_view shown);

// A path as the screen shows it (code page 437, one byte a cell), at most
// `width` cells long where that can be: the file's own name (after the last
// '/', or a directory's last part with its '/') always stays whole, and when the whole path is wider, the
// front of its directory part gives way to "..." ("/home/ann/classes/2026/A.RST" in 20 cells:
// ".../2026/A.RST"). The directory is cut at a '/' where one falls within the room left, else inside a
// directory's name.
std::string ShortenedPath(std::string_view shown_path, std::size_t width);

// The most cells a path takes in the text of a message box: three of its
// lines (the box's width less the text's margin of three cells each side).
// A name longer than that is still shown whole.
inline constexpr std::size_t kMessagePathWidth = 3 * (kMessageBoxWidth - 6);

// A host path as a message box names it: shown in code page 437 and
// shortened to kMessagePathWidth.
std::string PathForMessage(std::string_view host_path);

// `path` with "." and ".." taken out by its text alone, as a path is read:
// repeated '/' made one, "." left out, a name followed by ".." left out with
// it, ".." right after the root left out; a path that ends in '/', ".", or
// a ".." that went, keeps one '/' at its end. An empty path stays empty; a
// relative path that comes to nothing is ".". No file is looked at.
std::string LexicallyNormal(std::string_view path);

// `path` made absolute against the process's current directory, as it is
// written otherwise ("." and ".." stay); `path` itself when the current
// directory cannot be told.
std::string AbsolutePath(const std::string& path);

// The directory of a path made absolute against `base` (an absolute
// directory ending in '/'), with "." and ".." resolved and a '/' at the end.
std::string NormalDirectory(std::string_view path, std::string_view base);

// The process's current directory, ending in '/'; "/" when it cannot be told.
std::string CurrentDirectory();

// Formats an entry's time as the information pane shows it, in local time:
// "Jan  3, 2024  10:15".
std::string FormatFileTime(std::time_t when);
