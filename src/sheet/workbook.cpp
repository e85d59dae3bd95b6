#include "sheet/workbook.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sheet/formats.h"

namespace sheet {

namespace {

constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kOle2Magic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The name of the stream an encrypted Office Open XML workbook keeps its
// package in, as the compound file's directory spells it (UTF-16LE).
constexpr char kEncryptedPackageUtf16[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
constexpr std::string_view kEncryptedPackage(kEncryptedPackageUtf16, sizeof kEncryptedPackageUtf16 - 1);

// A name as the message shows it: the C0 and C1 control characters and DEL
// as '?', so that a name out of a file cannot drive the terminal.
std::string Shown(std::string_view name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '?';
    } else if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      shown += '?';
      ++i;
    } else {
      shown += name[i];
    }
  }
  return shown;
}

}  // namespace

base::Result<void> ParsePart(const ZipArchive& archive, std::uint64_t index, const std::string& name,
                             XmlHandler& handler) {
  XmlPieceParser cutter;
  if (!cutter.Unavailable().empty()) return base::FailureBecause(cutter.Unavailable());
  XmlWalker walker(handler);
  // Each piece is walked as soon as it is parsed, before more is unpacked:
  // what the handler refuses stops the unpacking there.
  const auto walk = [&walker](const XmlPiece& piece) { return walker.Walk(piece); };
  bool going = true;
  base::Result<void> read = archive.Read(index, [&](std::string_view bytes) {
    going = cutter.Feed(bytes, false, walk);
    return going;
  });
  if (read.Ok() && going) cutter.Feed({}, true, walk);
  if (!read.Ok()) return read;
  if (walker.HandlerFailed()) return base::FailureBecause(handler.Failure());
  if (cutter.DeclaredDocumentType())
    return base::FailureBecause(std::string(kDamaged) + name + " declares a document type");
  if (walker.NestedTooDeep())
    return base::FailureBecause("the workbook is too large: " + name + " nests its elements more than " +
                                std::to_string(kMaxXmlDepth) + " deep");
  if (cutter.OutOfMemory()) return base::FailureBecause("cannot read the workbook: out of memory");
  if (!cutter.XmlError().empty())
    return base::FailureBecause(std::string(kDamaged) + name + " is not well-formed XML (" +
                                cutter.XmlError() + ")");
  return {};
}

std::optional<std::size_t> ChooseSheet(const std::vector<std::string>& names, std::string_view wanted) {
  if (names.empty()) return std::nullopt;
  if (wanted.empty()) return 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) return i;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualIgnoringAsciiCase(names[i], wanted)) return i;
  }
  return std::nullopt;
}

std::string NoSuchSheet(std::string_view wanted, const std::vector<std::string>& names) {
  std::string message = "no sheet named \"" + Shown(wanted) + "\"; the sheets are: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) message += ", ";
    message += '"';
    message += Shown(names[i]);
    message += '"';
  }
  return message;
}

bool LooksLikeWorkbook(std::string_view bytes) {
  return bytes.substr(0, kZipMagic.size()) == kZipMagic || bytes.substr(0, kOle2Magic.size()) == kOle2Magic;
}

SheetRows ReadWorkbook(std::string_view bytes, std::string_view sheet_name) {
  SheetRows result;
  if (bytes.substr(0, kOle2Magic.size()) == kOle2Magic) {
    // A compound file: an encrypted workbook keeps its package in a stream
    // of that name; without one it is a workbook of the older binary format.
    if (bytes.find(kEncryptedPackage) != std::string_view::npos) {
      result.outcome = base::FailureBecause(std::string(kEncrypted));
    } else {
      result.outcome = base::FailureBecause(
          "the workbook is in the binary format of older spreadsheet programs (.xls): save it as .xlsx or "
          ".ods");
    }
    return result;
  }
  base::Result<std::unique_ptr<ZipArchive>> archive = ZipArchive::Open(bytes);
  if (!archive.Ok()) {
    result.outcome = archive.Error();
    return result;
  }
  if ((*archive)->Locate("content.xml")) return ReadOds(**archive, sheet_name);
  if ((*archive)->Locate("_rels/.rels") || (*archive)->Locate("xl/workbook.xml"))
    return ReadXlsx(**archive, sheet_name);
  result.outcome =
      base::FailureBecause(std::string(kDamaged) + "it is a zip archive without a spreadsheet in it");
  return result;
}

}  // namespace sheet
