/*
 * Turns the name a file dialog gives into a path in the dialog's directory. ChooseFileName first
 * tries each choice uncut against the disk, and only when none is a regular file there does it
 * fall back on RebuildFileName, which cuts the first choice to size. Both take the name apart with
 * SplitFileName and let the ExtensionRule settle the extension.
 */
#include "roster/model/file_names.h"

#include <sys/stat.h>

#include "text/cp437.h"

SplitName SplitFileName(std::string_view path) {
  SplitName parts;
  std::size_t slash = path.rfind('/');
  std::string_view last = path;
  if (slash != std::string_view::npos) {
    parts.directory = std::string(path.substr(0, slash + 1));
    last = path.substr(slash + 1);
  }
  // Only the last dot counts: "NAME.RST.save" gives the name "NAME.RST" and the extension ".save".
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    parts.name = std::string(last);
  } else {
    parts.name = std::string(last.substr(0, dot));
    parts.extension = std::string(last.substr(dot));
  }
  return parts;
}

std::string FirstChars(std::string_view text, int count) {
  std::size_t at = 0;
  for (int taken = 0; taken < count && at < text.size(); ++taken) {
    text::Utf8Step step = text::DecodeUtf8(text.substr(at));
    // A byte that does not decode moves on by one, so the loop advances on malformed names too.
    at += step.status == text::Utf8Step::Status::Ok ? step.length : 1;
  }
  return std::string(text.substr(0, at));
}

std::string RebuildFileName(std::string_view dialog_directory, std::string_view full_name,
                            const ExtensionRule& rule) {
  SplitName parts = SplitFileName(full_name);
  if (parts.name.empty() && parts.extension.empty()) return std::string();
  std::string result(dialog_directory);
  result += FirstChars(parts.name, kMaxNameChars);
  result += rule.keeps_typed() ? FirstChars(parts.extension, kMaxExtensionChars) : rule.extension();
  return result;
}

std::string ChooseFileName(std::string_view dialog_directory, const std::vector<std::string>& choices,
                           const ExtensionRule& rule) {
  for (const std::string& choice : choices) {
    SplitName parts = SplitFileName(choice);
    if (parts.name.empty() && parts.extension.empty()) continue;
    const std::string whole = std::string(dialog_directory) + parts.name +
                              (rule.keeps_typed() ? parts.extension : rule.extension());
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is taken, while a directory of that
    // name is passed over.
    if (::stat(whole.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return whole;
  }
  if (choices.empty()) return std::string();
  return RebuildFileName(dialog_directory, choices.front(), rule);
}
