/*
 * Turns a list of names into one text, with CR LF line ends and raw bytes or with LF and UTF-8,
 * and hands the CR LF form to the host layer to replace a file.
 */
#include "roster/model/names_text.h"

#include "text/cp437.h"

std::string NamesAsText(const TStringCollection& list) {
  std::string text;
  for (const std::string& name : list) {
    text += name;
    text += "\r\n";
  }
  return text;
}

std::string NamesAsUtf8Text(const TStringCollection& list) {
  std::size_t size = 0;
  // The 1 is the line feed; names with bytes above 0x7F grow in UTF-8, so this is a floor.
  for (const std::string& name : list) size += name.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& name : list) {
    text::AppendCp437AsUtf8(text, name);
    text += '\n';
  }
  return text;
}

host::WriteResult WriteNamesAsText(const std::string& path, const TStringCollection& list,
                                   host::FileCalls& calls) {
  return host::ReplaceFile(path, NamesAsText(list), calls);
}
