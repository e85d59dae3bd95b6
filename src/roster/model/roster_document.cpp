#include "roster/model/roster_document.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <span>

#include "host/error_code.h"
#include "roster/model/rescue.h"
#include "roster/model/roster_file.h"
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

std::string NameCountText(int count) {
  std::string text = std::to_string(count) + (count == 1 ? " name" : " names");
  if (count == kMaxStudents) text += ": full";
  if (count > kMaxStudents) text += ": more than " + std::to_string(kMaxStudents);
  return text;
}

void RosterDocument::ReplaceNames(std::unique_ptr<TStringCollection> names) {
  if (!names) return;
  names_ = std::move(names);
  ForgetSavedNames();
}

void RosterDocument::MarkSaved(std::string path) {
  FileName = std::move(path);
  IsNew = false;
  Modified = false;
  history_.MarkSaved();
}

void RosterDocument::BeginStep() { step_start_.emplace(names_->begin(), names_->end()); }

bool RosterDocument::EndStep(std::string description) {
  if (!step_start_) return false;
  UndoStep step =
      ChangeBetween(std::move(*step_start_), std::vector<std::string>(names_->begin(), names_->end()));
  step_start_.reset();
  if (step.removed.empty() && step.added.empty()) return false;
  step.description = std::move(description);
  history_.Record(std::move(step));
  return true;
}

void RosterDocument::RecordStep(std::string description, std::vector<std::string> removed,
                                std::vector<std::string> added) {
  history_.Record(UndoStep{std::move(description), std::move(removed), std::move(added)});
}

std::optional<std::string> RosterDocument::Undo() {
  const UndoStep* step = history_.Undo(*names_);
  if (step == nullptr) return std::nullopt;
  Modified = !history_.AtSaved();
  return step->description;
}

std::optional<std::string> RosterDocument::Redo() {
  const UndoStep* step = history_.Redo(*names_);
  if (step == nullptr) return std::nullopt;
  Modified = !history_.AtSaved();
  return step->description;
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
      return CannotOpenMessage(shown_path, base::AsSentence(why));
    case RosterLoadOutcome::HeldElsewhere:
      return std::string(shown_path) + " is open in another rollkit.";
  }
  return {};
}

RosterLoadResult ParseRosterBytes(const std::string& path, std::string_view bytes) {
  RosterLoadResult result;
  TMemoryStream stream(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  RosterReadResult read = ReadRosterFile(stream);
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
  const TStringCollection& names = result.document->StudentList();
  result.document->NamesRead.assign(names.begin(), names.end());
  return result;
}

namespace {

RosterLoadResult Unreadable(int error) {
  RosterLoadResult result;
  result.why = error == EINVAL ? base::FailureBecause("It is not a regular file", EINVAL)
                               : base::FailureOfErrno(error);
  return result;
}

}  // namespace

RosterLoadResult LoadRosterFile(const std::string& path, RosterAccess access, host::FileCalls& calls) {
  // Only a regular file is read: a named pipe or a terminal would wait for
  // a writer, and a directory has no bytes to read. The bytes are read
  // through the descriptor that was judged (and, for Edit, locked first, so
  // that an import cannot write between the reading and the lock).
  host::FileLock lock;
  int fd = -1;
  if (access == RosterAccess::Edit) {
    host::LockResult locked = host::LockFile(path, calls);
    if (locked.outcome == host::LockOutcome::HeldElsewhere) {
      RosterLoadResult result;
      result.outcome = RosterLoadOutcome::HeldElsewhere;
      return result;
    }
    // A filesystem that takes no locks still gives its file to read; only
    // the identity check will guard the save.
    if (locked.outcome == host::LockOutcome::Held) {
      lock = std::move(locked.lock);
      fd = lock.Descriptor();
    }
  }
  host::FileNow now;
  if (fd >= 0) {
    if (base::Result<void> read = host::ReadOpenFile(fd, calls, now); !read.Ok())
      return Unreadable(read.Error().error);
  } else {
    now = host::ReadFileNow(path, calls);
    if (!now.Ok()) return Unreadable(now.Errno());
    if (!now.identity.exists) return Unreadable(ENOENT);
  }
  RosterLoadResult result = ParseRosterBytes(path, now.bytes);
  if (result.document) {
    result.document->Identity = now.identity;
    result.document->Lock = std::move(lock);
    result.document->ReadOnly = access == RosterAccess::ReadOnly;
  }
  return result;
}

// --- Writing ----------------------------------------------------------------------

namespace {

// The roster file's bytes for `names`; false when they cannot be made.
bool RosterBytes(const TStringCollection& names, std::string& bytes) {
  TMemoryStream stream;
  WriteRosterFile(stream, names);
  if (stream.Status() != stOk) return false;
  const std::span<const std::uint8_t> content = stream.Bytes();
  bytes.assign(reinterpret_cast<const char*>(content.data()), content.size());
  return true;
}

RosterSaveResult WriteBytes(const std::string& path, const TStringCollection& names, std::string& bytes,
                            host::FileCalls& calls) {
  if (!RosterBytes(names, bytes)) {
    RosterSaveResult result;
    result.step = host::WriteStep::Write;
    result.outcome = base::FailureOfErrno(EIO);
    return result;
  }
  // The one place a roster file is written.
  return host::ReplaceFile(path, bytes, calls);
}

// After a save of `bytes` to the document's file: the file's identity, and
// with KeepsLock the lock on it. The identity takes the checksum of the
// bytes written, not of a second reading, so that a change made between the
// save and this look still shows at the next save.
void KeepSavedFile(RosterDocument& document, std::string_view bytes, host::FileCalls& calls) {
  struct stat st {};
  bool known = false;
  if (document.KeepsLock) {
    // A file written in place is the one already locked; a file replaced by
    // rename is a new one, locked before the old lock goes.
    struct stat named {};
    if (document.Lock.Held() && calls.Fstat(document.Lock.Descriptor(), st) == 0 &&
        calls.Stat(document.FileName, named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
      known = true;
    } else {
      host::LockResult locked = host::LockFile(document.FileName, calls);
      document.Lock = std::move(locked.lock);
      document.ReadOnly = locked.outcome == host::LockOutcome::HeldElsewhere;
      known = document.Lock.Held() && calls.Fstat(document.Lock.Descriptor(), st) == 0;
    }
    if (known) document.ReadOnly = false;
  }
  if (!known) {
    int fd = -1;
    if (calls.Open(document.FileName, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd) == 0) {
      known = calls.Fstat(fd, st) == 0;
      calls.Close(fd);
    }
  }
  document.Identity = known ? host::IdentityOf(st, bytes) : host::FileIdentity{};
}

}  // namespace

RosterSaveResult WriteRosterFileAt(const std::string& path, const TStringCollection& names,
                                   host::FileCalls& calls) {
  std::string bytes;
  return WriteBytes(path, names, bytes, calls);
}

RosterSaveResult SaveRosterFile(RosterDocument& document, const std::string& path, host::FileCalls& calls) {
  std::string bytes;
  RosterSaveResult result = WriteBytes(path, document.StudentList(), bytes, calls);
  if (!result.Ok()) return result;
  document.MarkSaved(path);
  const TStringCollection& names = document.StudentList();
  document.NamesRead.assign(names.begin(), names.end());
  KeepSavedFile(document, bytes, calls);
  if (!document.RescueFile.path.empty()) {
    RemoveRescueFile(document.RescueFile, calls);
    document.RescueFile = KeptFile{};
  }
  return result;
}

// --- Two programs on one roster ---------------------------------------------------

bool RosterFileChanged(const RosterDocument& document, host::FileCalls& calls) {
  if (document.IsNew || document.FileName.empty() || !document.Identity.exists) return false;
  const host::FileNow now = host::ReadFileNow(document.FileName, calls);
  // A file that cannot be read now cannot be judged: the save goes on, and
  // tells of its own failure should the file not take it either.
  if (!now.Ok()) return false;
  return !now.identity.Same(document.Identity);
}

NameMerge MergeNames(const std::vector<std::string>& base, const std::vector<std::string>& disk,
                     const std::vector<std::string>& screen) {
  // How often each name stands in each list: base, disk, screen.
  std::map<std::string, std::array<int, 3>> counts;
  for (const std::string& name : base) ++counts[name][0];
  for (const std::string& name : disk) ++counts[name][1];
  for (const std::string& name : screen) ++counts[name][2];
  NameMerge merge;
  for (const auto& [name, count] : counts) {
    const auto [b, d, s] = count;
    // The side that changed nothing takes the other's count; two sides
    // that made the same change make it once; two different changes both
    // apply to the base.
    int merged = s;
    if (s == b) {
      merged = d;
    } else if (d != b && d != s) {
      merged = std::max(0, s + d - b);
    }
    if (merged > s) merge.added_elsewhere += merged - s;
    if (merged < s) merge.removed_elsewhere += s - merged;
    merge.names.insert(merge.names.end(), static_cast<std::size_t>(merged), name);
  }
  return merge;
}

RosterMergeResult MergeRosterFile(RosterDocument& document, host::FileCalls& calls) {
  RosterMergeResult result;
  host::FileNow now = host::ReadFileNow(document.FileName, calls);
  if (!now.Ok() || !now.identity.exists) {
    result.why = now.Ok() ? base::FailureOfErrno(ENOENT) : now.Error();
    return result;
  }
  RosterLoadResult read = ParseRosterBytes(document.FileName, now.bytes);
  if (read.outcome != RosterLoadOutcome::Opened) {
    result.why = base::FailureBecause(read.outcome == RosterLoadOutcome::Damaged
                                          ? DamagedFileMessage(read.read_count, read.stored_count)
                                          : read.Message(document.FileName));
    return result;
  }
  TStringCollection& list = document.StudentList();
  const std::vector<std::string> screen(list.begin(), list.end());
  std::vector<std::string> disk = std::move(read.document->NamesRead);
  result.merge = MergeNames(document.NamesRead, disk, screen);
  result.count = static_cast<int>(result.merge.names.size());
  // A file may hold more names than Add takes; a merge only may not make
  // a roster larger than that than either side was.
  const std::size_t larger = std::max(disk.size(), screen.size());
  if (result.count > kMaxStudents && result.merge.names.size() > larger) {
    result.outcome = MergeOutcome::TooMany;
    return result;
  }
  // The merge is one step of the roster's history; the file it read holds
  // names the history never had.
  document.BeginStep();
  list.FreeAll();
  for (std::string& name : result.merge.names) list.AtInsert(list.Count(), std::move(name));
  result.merge.names.clear();
  document.EndStep("names merged with the file");
  document.ForgetSavedNames();
  document.Modified = true;
  document.NamesRead = std::move(disk);
  document.Identity = now.identity;
  result.save = SaveRosterFile(document, document.FileName, calls);
  result.outcome = result.save.Ok() ? MergeOutcome::Saved : MergeOutcome::SaveFailed;
  return result;
}
