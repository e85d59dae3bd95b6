// Feeds workbooks to the workbook reader, two ways:
// - the bytes as they stand, a workbook file (the zip container, the
//   compound file of an encrypted one);
// - bytes that begin with "parts\n": a list of parts, each after a line
//   "--- NAME", packed here into a zip archive of stored entries with their
//   right checksums, so that the fuzzer's changes reach the XML parts
//   instead of failing the container's checksums.
// Each is read for the first sheet and for the sheet "Notes". Beyond not
// crashing, leaking or hanging, the result must keep the reader's promises:
// a failure is one phrase without a final full stop and gives no rows; rows
// end at their last cell that holds a value and stay within the limits;
// every cell's text is UTF-8 and empty exactly when the cell is Empty; the
// sheet read is one of the sheets named.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/workbook.h"
#include "text/cp437.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool ValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(text);
    if (step.status != text::Utf8Step::Status::Ok) return false;
    text.remove_prefix(step.length);
  }
  return true;
}

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A zip archive of `parts`, each stored as it stands.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string archive;
  std::string directory;
  for (const auto& [name, bytes] : parts) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto name_size = static_cast<std::uint32_t>(name.size());
    Put32(archive, 0x04034B50);
    Put16(archive, 20);  // version needed
    Put16(archive, 0);   // flags
    Put16(archive, 0);   // stored
    Put32(archive, 0);   // time and date
    Put32(archive, crc);
    Put32(archive, size);
    Put32(archive, size);
    Put16(archive, name_size);
    Put16(archive, 0);
    archive += name;
    archive += bytes;
    Put32(directory, 0x02014B50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, name_size);
    Put32(directory, 0);  // extra field and comment lengths
    Put32(directory, 0);  // disk number, internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(archive.size());
  const auto directory_size = static_cast<std::uint32_t>(directory.size());
  archive += directory;
  Put32(archive, 0x06054B50);
  Put32(archive, 0);
  Put16(archive, static_cast<std::uint32_t>(parts.size()));
  Put16(archive, static_cast<std::uint32_t>(parts.size()));
  Put32(archive, directory_size);
  Put32(archive, directory_offset);
  Put16(archive, 0);
  return archive;
}

// The parts of "--- NAME\nBYTES..." lines, after the "parts\n" mark.
std::vector<std::pair<std::string, std::string>> Parts(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> parts;
  constexpr std::string_view kMark = "--- ";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t line_end = text.find('\n', at);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = text.substr(at, line_end - at);
    if (line.substr(0, kMark.size()) == kMark) {
      parts.emplace_back(std::string(line.substr(kMark.size())), std::string());
    } else if (!parts.empty()) {
      parts.back().second.append(line);
      if (line_end < text.size()) parts.back().second += '\n';
    }
    at = line_end + 1;
  }
  return parts;
}

void Read(std::string_view bytes, std::string_view sheet_name) {
  const sheet::SheetRows read = sheet::ReadWorkbook(bytes, sheet_name);
  if (!read.Ok()) {
    Check(read.rows.empty() && read.error.back() != '.');
    Check(read.error.find('\n') == std::string::npos);
    return;
  }
  Check(std::find(read.sheet_names.begin(), read.sheet_names.end(), read.sheet_name) !=
        read.sheet_names.end());
  Check(read.rows.size() <= sheet::kMaxRows);
  std::size_t cells = 0;
  for (const std::vector<sheet::Cell>& row : read.rows) {
    Check(row.size() <= sheet::kMaxColumns);
    if (!row.empty()) Check(row.back().kind != sheet::CellKind::Empty);
    cells += row.size() + 1;
    for (const sheet::Cell& cell : row) {
      Check(ValidUtf8(cell.text));
      Check(cell.text.empty() == (cell.kind == sheet::CellKind::Empty));
      if (cell.kind == sheet::CellKind::Boolean) Check(cell.text == "TRUE" || cell.text == "FALSE");
    }
  }
  Check(cells <= sheet::kMaxCells);
  if (!read.rows.empty()) Check(!read.rows.back().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kPartsMark = "parts\n";
  if (bytes.substr(0, kPartsMark.size()) == kPartsMark) {
    const std::string archive = StoredZip(Parts(bytes.substr(kPartsMark.size())));
    Read(archive, "");
    Read(archive, "Notes");
    return 0;
  }
  Read(bytes, "");
  Read(bytes, "Notes");
  return 0;
}
