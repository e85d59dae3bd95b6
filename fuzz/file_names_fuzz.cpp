// The file dialog's names over names of arbitrary bytes. The input is split
// at its zero bytes: the first part is a wildcard, the others (up to eight)
// are file names, made as real files in a directory of their own. Beyond not
// crashing or hanging, the name handling must keep its promises:
//   - the screen form of a name is stable when typed back;
//   - a wildcard matches without regard to ASCII case, "*" matches all, a
//     name without wildcard characters matches itself;
//   - the 8-character rule never splits a UTF-8 character and keeps the
//     dialog's directory; a shortened path keeps the name whole;
//   - the listing holds exactly the regular files that match, each once, as
//     the screen shows them;
//   - an entry picked from the list stands for its own bytes (look-alike
//     names), and stays so under the whole-name rule; a typed name stands for
//     its UTF-8 form where a file of that name is there, else for the file
//     whose bytes are the screen form typed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "input_file.h"
#include "roster/model/file_names.h"
#include "text/cp437.h"
#include "tv/file_dialog.h"
#include "tv/file_list_model.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The checks on one name as a string, without any file.
void CheckName(const std::string& name) {
  const std::string shown = HostNameToDisplay(name);
  Check(shown.size() <= name.size());
  // The screen form is stable: typed back, it shows the same. (It need not
  // give the same bytes: a few look-alike characters, such as the Greek mu
  // for the micro sign, share a code page 437 byte.)
  Check(HostNameToDisplay(DisplayToHostName(shown)) == shown);
  Check(HostNameToDisplay(DisplayToHostName(name)) == name);

  Check(WildcardMatch("*", name));
  if (!HasWildcard(name)) Check(WildcardMatch(name, name) && WildcardMatch(Upper(name), name));

  const std::string first = FirstChars(name, kMaxNameChars);
  Check(name.compare(0, first.size(), first) == 0);
  if (first.size() < name.size()) {
    // The cut never falls inside a whole UTF-8 character.
    std::size_t at = 0;
    while (at < first.size()) {
      const text::Utf8Step step = text::DecodeUtf8(std::string_view(name).substr(at));
      at += step.status == text::Utf8Step::Status::Ok ? step.length : 1;
    }
    Check(at == first.size());
  }

  for (const ExtensionRule& rule : {ExtensionRule::KeepTyped(), ExtensionRule::Replace(".RST")}) {
    const std::string rebuilt = RebuildFileName("/dlg/", name, rule);
    if (rebuilt.empty()) continue;
    Check(rebuilt.compare(0, 5, "/dlg/") == 0);
    Check(rebuilt.find('/', 5) == std::string::npos);
  }

  const std::string path = "/some/dir/" + name;
  const std::string short_path = ShortenedPath(path, 20);
  // The part kept whole: the file's name, or for a path that ends in '/' (a
  // directory) its own name with that '/'.
  const std::size_t end = path.back() == '/' ? path.size() - 2 : std::string::npos;
  const std::string last = path.substr(path.rfind('/', end) + 1);
  Check(short_path.size() >= last.size() &&
        short_path.compare(short_path.size() - last.size(), last.size(), last) == 0);
  Check(short_path == path || short_path.size() <= std::max<std::size_t>(20, last.size() + 4));
}

// Types `shown` into the name field key by key, as a person would.
void Type(TFileInputLine& field, const std::string& shown) {
  field.SetText("");
  for (const char c : shown) {
    TEvent key = TEvent::Key(static_cast<std::uint8_t>(c));
    field.HandleEvent(key);
  }
}

bool Typeable(const std::string& shown) {
  return std::none_of(shown.begin(), shown.end(), [](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b < 0x20 || b == 0x7F || b == ' ';
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts;
  parts.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (parts.size() == 9) break;
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  std::string wildcard = parts.front();
  wildcard.erase(std::remove(wildcard.begin(), wildcard.end(), '/'), wildcard.end());
  for (const std::string& part : parts) CheckName(part);

  // The files: names without '/', of at most 255 bytes, never "." or "..".
  const std::string dir = FuzzInputFile::Get().Directory() + "/names/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  std::set<std::string> made;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string name = parts[i];
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    if (name.size() > 255) name.resize(255);
    if (name.empty() || name == "." || name == "..") continue;
    const int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    ::close(fd);
    made.insert(name);
  }

  // The listing under the fuzzed wildcard.
  const bool show_hidden = !wildcard.empty() && wildcard.front() == '.';
  std::set<std::string> listed;
  for (const TFileEntry& entry : ReadDirectory(dir, wildcard)) {
    if (entry.kind != TFileEntry::Kind::File) continue;
    Check(made.count(entry.name) == 1 && listed.insert(entry.name).second);
    Check(entry.shown == HostNameToDisplay(entry.name));
    Check(WildcardMatch(wildcard, entry.name));
  }
  for (const std::string& name : made) {
    const bool expected = WildcardMatch(wildcard, name) && (name.front() != '.' || show_hidden);
    Check(listed.count(name) == (expected ? 1u : 0u));
  }

  // Choosing from the list and typing, in a dialog that lists every file.
  // A dialog starts in the current directory: that is the files' one too,
  // so that no other directory is read.
  if (::chdir(dir.c_str()) != 0) __builtin_trap();
  TFileDialog picking("*", "Pick", "~N~ame", fdOKButton, 100);
  Check(picking.ChangeDirectory(dir));
  TFileDialog typing("*", "Type", "~N~ame", fdOKButton, 100);
  Check(typing.ChangeDirectory(dir));
  const std::vector<TFileEntry> entries = picking.fileList->Entries();
  for (const TFileEntry& entry : entries) {
    if (entry.kind != TFileEntry::Kind::File) continue;
    TEvent pick;
    pick.what = evBroadcast;
    pick.message.command = cmFileDoubleClicked;
    pick.message.infoPtr = const_cast<TFileEntry*>(&entry);
    picking.HandleEvent(pick);
    Check(picking.GetFileName() == dir + entry.name);
    Check(ChooseFileName(dir, picking.FileNameChoices(), ExtensionRule::KeepTyped()) == dir + entry.name);
    const std::string saved = ChooseFileName(dir, picking.FileNameChoices(), ExtensionRule::Replace(".RST"));
    Check(saved.compare(0, dir.size(), dir) == 0 && saved.find('/', dir.size()) == std::string::npos);

    if (!Typeable(entry.shown)) continue;
    Type(*typing.fileName, entry.shown);
    Check(typing.fileName->Text() == entry.shown);
    // The UTF-8 form where a file of it is there, else the screen form's
    // bytes where one of those is; else a new UTF-8 name.
    const std::string utf8 = DisplayToHostName(entry.shown);
    const std::string expected = Exists(dir + utf8) || !Exists(dir + entry.shown) ? utf8 : entry.shown;
    Check(typing.GetFileName() == dir + expected);
    if (utf8 == entry.name || entry.shown == entry.name) Check(Exists(typing.GetFileName()));
  }
  return 0;
}
