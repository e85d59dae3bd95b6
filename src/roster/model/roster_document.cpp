#include "roster/model/roster_document.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "host/error_code.h"
#include "roster/model/roster_file.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"

// --- The document ---------------------------------------------------------------

RosterDocument::RosterDocument()
    : names_(std::make_unique<TStringCollection>(kNewRosterLimit, kNewRosterDelta)) {
  names_->SetDuplicates(false);
}

RosterDocument::RosterDocument(std::unique_ptr<TStringCollection> names, std::string file_name)
    : FileName(std::move(file_name)), IsNew(false), names_(std::move(names)) {
  if (!names_) names_ = std::make_unique<TStringCollection>(0, 0);
}

AddNameResult RosterDocument::AddName(std::string_view name) {
  if (name.empty()) return AddNameResult::Empty;
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) return AddNameResult::TooLong;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return AddNameResult::Unprintable;
  if (Count() >= kMaxStudents) return AddNameResult::Full;
  std::string text(name);
  int at = 0;
  if (!names_->Duplicates() && names_->Search(text, at)) return AddNameResult::Duplicate;
  // The list refuses an item only when it can hold no more.
  if (names_->Insert(std::move(text)) < 0) return AddNameResult::Full;
  Modified = true;
  return AddNameResult::Added;
}

std::string_view AddNameMessage(AddNameResult result) {
  switch (result) {
    case AddNameResult::Added:
      return {};
    case AddNameResult::Empty:
      return "The name is empty.";
    case AddNameResult::TooLong:
      return "The name is longer than 30 characters.";
    case AddNameResult::Unprintable:
      return "The name holds a control character.";
    case AddNameResult::Duplicate:
      return "The name is in the roster already.";
    case AddNameResult::Full:
      return "The roster holds 100 names already.";
  }
  return {};
}

void RosterDocument::MarkSaved(std::string path) {
  FileName = std::move(path);
  IsNew = false;
  Modified = false;
}

// --- Reading ----------------------------------------------------------------------

std::string CannotOpenMessage(std::string_view path, std::string_view reason) {
  return "Cannot open " + std::string(path) + ".\r" + std::string(reason);
}

std::string DamagedFileMessage(int read_count, int stored_count) {
  if (stored_count <= 0) return "This roster file is damaged: none of its names could be read.";
  // Every name was read, and only what follows the list is missing.
  if (read_count >= stored_count)
    return stored_count == 1
               ? std::string("This roster file is damaged: its end is missing, but its one name was read.")
               : "This roster file is damaged: its end is missing, but all of its " +
                     std::to_string(stored_count) + " names were read.";
  return "This roster file is damaged: " + std::to_string(read_count) + " of its " +
         std::to_string(stored_count) + (stored_count == 1 ? " name" : " names") + " could be read.";
}

std::string RosterLoadResult::Message(std::string_view shown_path) const {
  switch (outcome) {
    case RosterLoadOutcome::Opened:
      return {};
    case RosterLoadOutcome::Damaged:
      return DamagedFileMessage(read_count, stored_count);
    case RosterLoadOutcome::NoList:
      return "This roster file holds no list of names.";
    case RosterLoadOutcome::WrongType:
      return kWrongFileTypeMessage;
    case RosterLoadOutcome::Unreadable:
      return CannotOpenMessage(shown_path, reason);
  }
  return {};
}

RosterLoadResult LoadRosterFile(const std::string& path) {
  RosterLoadResult result;
  // Only a regular file is read: a named pipe or a terminal would wait for
  // a writer, and a directory has no bytes to read. The file is opened
  // without waiting and judged by what was opened, so that nothing put in
  // its place after a look at its path can be read instead.
  TBufStream stream(path, stOpenRead);
  if (stream.Status() == stOk && stream.FileType() != S_IFREG) {
    result.reason = stream.FileType() == S_IFDIR ? std::strerror(EISDIR) : "It is not a regular file.";
    return result;
  }
  RosterReadResult read;
  if (stream.Status() == stOk) read = ReadRosterFile(stream);
  // A failure of the system (not the end of the data) means the file could
  // not be read at all: no such file, no permission, a device error.
  const bool unreadable =
      stream.Status() == stInitError || (stream.Status() == stReadError && stream.ErrorInfo() != 0);
  const int error = stream.ErrorInfo();
  stream.Close();
  if (unreadable) {
    result.reason = std::strerror(error);
    return result;
  }
  switch (read.outcome) {
    case RosterReadOutcome::Rejected:
      result.outcome = RosterLoadOutcome::WrongType;
      return result;
    case RosterReadOutcome::NoList:
      result.outcome = RosterLoadOutcome::NoList;
      return result;
    case RosterReadOutcome::Damaged:
      result.outcome = RosterLoadOutcome::Damaged;
      break;
    case RosterReadOutcome::Ok:
      result.outcome = RosterLoadOutcome::Opened;
      break;
  }
  result.stored_count = read.stored_count;
  result.read_count = read.read_count;
  result.document = std::make_unique<RosterDocument>(std::move(read.list), path);
  return result;
}

// --- Writing ----------------------------------------------------------------------

RosterSaveResult WriteRosterFileAt(const std::string& path, const TStringCollection& names,
                                   host::FileCalls& calls) {
  TMemoryStream bytes;
  WriteRosterFile(bytes, names);
  if (bytes.Status() != stOk) {
    RosterSaveResult result;
    result.step = host::WriteStep::Write;
    result.error = EIO;
    return result;
  }
  const std::span<const std::uint8_t> content = bytes.Bytes();
  // The one place a roster file is written.
  return host::ReplaceFile(
      path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), calls);
}

RosterSaveResult SaveRosterFile(RosterDocument& document, const std::string& path, host::FileCalls& calls) {
  RosterSaveResult result = WriteRosterFileAt(path, document.StudentList(), calls);
  if (result.Ok()) document.MarkSaved(path);
  return result;
}
