/*
 * Builds workbooks as bytes in memory, so a test can state its input beside what it expects.
 * XlsxParts and OdsParts give lists of part names and contents, and MakeZip packs such a list into
 * an archive. A test may change a list or write its own, which is how workbooks with missing or
 * broken parts are made.
 */
#pragma once

// Workbooks made in the tests: a zip archive of the parts given, written by
// libzip, deflated as spreadsheet programs write them.

#include <zip.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

using ZipParts = std::vector<std::pair<std::string, std::string>>;

// Goes through a file, since libzip writes to a path here; a step of libzip that fails throws,
// which ends the test.
inline std::string MakeZip(const ZipParts& parts) {
  TempDir dir("rollkit-sheet");
  const std::string path = dir.File("workbook.zip");
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot make a zip archive");
  for (const auto& [name, bytes] : parts) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it as late as zip_close,
    // so `parts` must outlive that call, and does.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      throw std::runtime_error("cannot add " + name);
    }
  }
  // The archive is written by this call, so the file cannot be read before it.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write the zip archive");
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parts of an .xlsx of one sheet named "Sheet1" with `sheet_data` as
// the content of its <sheetData>; `more` adds or replaces parts.
inline ZipParts XlsxParts(const std::string& sheet_data, const ZipParts& more = {}) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The relationships name a string table and styles even when those parts are not in the list; a
  // test adds them through `more`. One target is absolute and the others relative, so both forms
  // get read.
  ZipParts parts = {
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relationships +
           "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           relationships +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
           relationships +
           "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
           relationships + "/styles\" Target=\"/xl/styles.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
  };
  for (const auto& [name, bytes] : more) {
    bool replaced = false;
    for (auto& part : parts) {
      // A replaced part keeps its place in the list; a new name goes to the end.
      if (part.first == name) {
        part.second = bytes;
        replaced = true;
      }
    }
    if (!replaced) parts.emplace_back(name, bytes);
  }
  return parts;
}

// The parts of an .ods whose office:spreadsheet holds `tables`.
inline ZipParts OdsParts(const std::string& tables) {
  // The root declares the prefixes, so `tables` can use office, table, text, draw and calcext
  // without declaring them.
  return {
      {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
      {"content.xml",
       "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
       "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
       "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
       "<office:body><office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document-content>"},
  };
}
