#pragma once

// The two workbook formats behind ReadWorkbook, and what they share: the
// parse of one XML part of the archive, and the choice of the sheet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sheet/workbook.h"
#include "sheet/xml_parser.h"
#include "sheet/zip_archive.h"

namespace sheet {

// Whether `a` and `b` are the same but for the case of ASCII letters: part
// names, sheet names, encoding names.
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The phrase for a damaged workbook, to which the reason is added.
inline constexpr std::string_view kDamaged = "the workbook is damaged: ";
inline constexpr std::string_view kEncrypted = "the workbook is encrypted (save it without a password)";

// Parses the archive's entry `index`, named `name`, through `handler` as it
// unpacks. A failure's reason is the whole phrase (the handler's own, the
// archive's, or XML that is not well-formed).
base::Result<void> ParsePart(const ZipArchive& archive, std::uint64_t index, const std::string& name,
                             XmlHandler& handler);

// The sheet `wanted` names among `names` (as ReadWorkbook tells), or the
// first when `wanted` is empty; nothing when there is none.
std::optional<std::size_t> ChooseSheet(const std::vector<std::string>& names, std::string_view wanted);

// `no sheet named "X"; the sheets are: "A", "B"`, with control characters
// in the names shown as '?', since the message goes to a terminal.
std::string NoSuchSheet(std::string_view wanted, const std::vector<std::string>& names);

// An Office Open XML workbook: its package holds _rels/.rels (or, without
// it, xl/workbook.xml).
SheetRows ReadXlsx(const ZipArchive& archive, std::string_view wanted);

// An OpenDocument spreadsheet: its package holds content.xml.
SheetRows ReadOds(const ZipArchive& archive, std::string_view wanted);

}  // namespace sheet
