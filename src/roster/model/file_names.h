#pragma once

// The rebuilding of a file name that comes out of a file dialog. The roster
// commands always look for, or write, a file in the directory the dialog
// shows, under a name of at most 8 characters and an extension of at most 4
// characters counting the dot: the limits the program's help screen
// promises.

#include <string>
#include <string_view>
#include <vector>

// What becomes of the extension of the chosen name.
class ExtensionRule {
 public:
  // The extension typed or chosen stays (cut to 4 characters with the dot);
  // a name without one stays without.
  static ExtensionRule KeepTyped() { return ExtensionRule(std::string(), true); }
  // The extension is replaced by `extension` (given with its dot, ".RST").
  static ExtensionRule Replace(std::string extension) { return ExtensionRule(std::move(extension), false); }

  bool keeps_typed() const { return keep_; }
  const std::string& extension() const { return extension_; }

 private:
  ExtensionRule(std::string extension, bool keep) : extension_(std::move(extension)), keep_(keep) {}
  std::string extension_;
  bool keep_;
};

// The most characters the name part and the extension (with its dot) keep.
inline constexpr int kMaxNameChars = 8;
inline constexpr int kMaxExtensionChars = 4;

// The parts of the last component of a path: everything before its last dot
// and the rest from that dot on. A leading dot belongs to the name (".profile"
// has no extension), and so does a path that ends in '/' (no name at all).
struct SplitName {
  std::string directory;  // up to and with the last '/', or empty
  std::string name;
  std::string extension;  // with its dot, or empty
};
SplitName SplitFileName(std::string_view path);

// The first `count` characters of a host name. A valid UTF-8 sequence counts
// as one character and is never split; any other byte counts as one.
std::string FirstChars(std::string_view text, int count);

// `dialog_directory` (which ends in '/') + the name of `full_name` cut to 8
// characters + the extension by `rule` (the typed one cut to 4 characters,
// or the replacement). Any directory in `full_name` is dropped. Gives the
// empty string when `full_name` has no name part (it ends in '/', or is
// empty): there is no file to look for or write.
std::string RebuildFileName(std::string_view dialog_directory, std::string_view full_name,
                            const ExtensionRule& rule);

// The file a dialog's name stands for. `choices` are the full paths the name
// may stand for, most likely first (an entry picked from the list gives its
// own bytes; a typed name its UTF-8 form, then its code page 437 form). The
// first whose name, whole and with its extension by `rule`, is a regular
// file in `dialog_directory` is taken so (a rescue file NAME.RST.save, a
// long name); only when none is there is the first rebuilt to 8 and 4
// characters (RebuildFileName). The empty string for no choices or no name.
std::string ChooseFileName(std::string_view dialog_directory, const std::vector<std::string>& choices,
                           const ExtensionRule& rule);
