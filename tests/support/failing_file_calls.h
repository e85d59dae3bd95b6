#pragma once

// File calls for tests that make the writer's system calls fail, in one of
// three ways:
//
// - by step: every call of one step of writing (host::WriteStep) fails with
//   a chosen errno value, every time the step comes, so that whatever the
//   writer tries next (a write in place, another place for a rescue file)
//   meets the same failure unless it goes elsewhere;
// - by name (OnCall): every call of one function, as a filesystem that
//   refuses one kind of call does;
// - by number (AtCall): the n-th call, whatever it is, fails, and with
//   FaultSpan::FromThenOn every call after it too, as a device that has
//   gone away fails.
//
// Every call is counted and logged, and the descriptors opened through the
// calls are tracked, so that a test can tell which call failed and that none
// was left open. Everything that is not made to fail is the real call.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file_writer.h"

// Whether a failure by number is the one call's, or every call's from it on.
enum class FaultSpan { OneCall, FromThenOn };

class FailingFileCalls : public host::FileCalls {
 public:
  // Fails every call of `step` with `error`.
  FailingFileCalls(host::WriteStep step, int error) : step_(step), error_(error) {}

  // Fails the `n`-th call (1 for the first) with `error`; with
  // FaultSpan::FromThenOn every later call as well.
  static FailingFileCalls AtCall(int n, int error, FaultSpan span) {
    FailingFileCalls calls(host::WriteStep::None, error);
    calls.at_call_ = n;
    calls.span_ = span;
    return calls;
  }

  // Fails every call of the one named `name` ("SetAcl", "Remove": the
  // function's name) with `error`.
  static FailingFileCalls OnCall(std::string name, int error) {
    FailingFileCalls calls(host::WriteStep::None, error);
    calls.on_call_ = std::move(name);
    return calls;
  }

  // By step only: writes go through until `bytes` bytes went out in all,
  // then fail: a short write followed by the failure.
  FailingFileCalls& AfterBytes(std::size_t bytes) {
    good_bytes_ = bytes;
    return *this;
  }
  // By step only: only files in `directory` (a path ending in "/") fail;
  // others are written as usual.
  FailingFileCalls& OnlyIn(std::string directory) {
    only_in_ = std::move(directory);
    return *this;
  }

  // How many calls were made to fail.
  int Failures() const { return failures_; }
  // How many calls were made in all.
  int Calls() const { return static_cast<int>(log_.size()); }
  // The descriptors opened through these calls and not closed yet.
  std::size_t OpenDescriptors() const { return paths_.size(); }
  // The calls made, one a line ("7 Rename /tmp/x/.CLASS.RST.a1b2c3"), the
  // ones made to fail marked "failed".
  std::string Log() const {
    std::string text;
    for (std::size_t i = 0; i < log_.size(); ++i) {
      text += std::to_string(i + 1) + " " + log_[i].name + " " + log_[i].path;
      if (log_[i].failed) text += " failed";
      text += '\n';
    }
    return text;
  }

  int Stat(const std::string& path, struct stat& st) override {
    return Fails("Stat", host::WriteStep::Check, path) ? error_ : FileCalls::Stat(path, st);
  }
  int Lstat(const std::string& path, struct stat& st) override {
    return Fails("Lstat", host::WriteStep::Check, path) ? error_ : FileCalls::Lstat(path, st);
  }
  int Fstat(int fd, struct stat& st) override {
    return Fails("Fstat", host::WriteStep::Check, PathOf(fd)) ? error_ : FileCalls::Fstat(fd, st);
  }
  int Access(const std::string& path, int mode) override {
    return Fails("Access", host::WriteStep::Check, path) ? error_ : FileCalls::Access(path, mode);
  }
  int RealPath(const std::string& path, std::string& resolved) override {
    return Fails("RealPath", host::WriteStep::None, path) ? error_ : FileCalls::RealPath(path, resolved);
  }
  int NameLimit(const std::string& directory, long& limit) override {
    return Fails("NameLimit", host::WriteStep::None, directory) ? error_
                                                                : FileCalls::NameLimit(directory, limit);
  }
  int Open(const std::string& path, int flags, mode_t mode, int& fd) override {
    host::WriteStep step = (flags & O_CREAT) != 0 ? host::WriteStep::Create : host::WriteStep::Open;
    if (Fails("Open", step, path)) return error_;
    int error = FileCalls::Open(path, flags, mode, fd);
    if (error == 0) paths_[fd] = path;
    return error;
  }
  int MakeTemporary(std::string& pattern, mode_t mode, int& fd) override {
    if (Fails("MakeTemporary", host::WriteStep::Create, pattern)) return error_;
    int error = FileCalls::MakeTemporary(pattern, mode, fd);
    if (error == 0) paths_[fd] = pattern;
    return error;
  }
  int SetBlocking(int fd) override {
    return Fails("SetBlocking", host::WriteStep::None, PathOf(fd)) ? error_ : FileCalls::SetBlocking(fd);
  }
  int ReadAll(int fd, std::string& bytes) override {
    return Fails("ReadAll", host::WriteStep::Read, PathOf(fd)) ? error_ : FileCalls::ReadAll(fd, bytes);
  }
  int Read(int fd, char* buffer, std::size_t size, std::size_t& got) override {
    return Fails("Read", host::WriteStep::Read, PathOf(fd)) ? error_ : FileCalls::Read(fd, buffer, size, got);
  }
  int Write(int fd, std::string_view bytes) override {
    if (at_call_ > 0)
      return Fails("Write", host::WriteStep::Write, PathOf(fd)) ? error_ : FileCalls::Write(fd, bytes);
    Log("Write", PathOf(fd));
    if (step_ != host::WriteStep::Write || !In(PathOf(fd))) return FileCalls::Write(fd, bytes);
    std::size_t room = good_bytes_ > written_ ? good_bytes_ - written_ : 0;
    std::size_t now = std::min(room, bytes.size());
    if (now > 0) {
      if (int error = FileCalls::Write(fd, bytes.substr(0, now))) return error;
      written_ += now;
    }
    if (now == bytes.size()) return 0;
    MarkFailed();
    return error_;
  }
  int Truncate(int fd, off_t length) override {
    return Fails("Truncate", host::WriteStep::Truncate, PathOf(fd)) ? error_
                                                                    : FileCalls::Truncate(fd, length);
  }
  int Sync(int fd) override {
    return Fails("Sync", host::WriteStep::Sync, PathOf(fd)) ? error_ : FileCalls::Sync(fd);
  }
  // The descriptor is closed either way, as the system's close does.
  int Close(int fd) override {
    std::string path = PathOf(fd);
    paths_.erase(fd);
    int error = FileCalls::Close(fd);
    return Fails("Close", host::WriteStep::Close, path) ? error_ : error;
  }
  int ChangeMode(int fd, mode_t mode) override {
    return Fails("ChangeMode", host::WriteStep::None, PathOf(fd)) ? error_ : FileCalls::ChangeMode(fd, mode);
  }
  int ChangeOwner(int fd, uid_t uid, gid_t gid) override {
    return Fails("ChangeOwner", host::WriteStep::None, PathOf(fd)) ? error_
                                                                   : FileCalls::ChangeOwner(fd, uid, gid);
  }
  int GetAcl(const std::string& path, host::AclBytes& acl) override {
    return Fails("GetAcl", host::WriteStep::None, path) ? error_ : FileCalls::GetAcl(path, acl);
  }
  int SetAcl(int fd, const host::AclBytes& acl) override {
    return Fails("SetAcl", host::WriteStep::None, PathOf(fd)) ? error_ : FileCalls::SetAcl(fd, acl);
  }
  int ListAttributes(const std::string& path, std::vector<std::string>& names) override {
    return Fails("ListAttributes", host::WriteStep::None, path) ? error_
                                                                : FileCalls::ListAttributes(path, names);
  }
  int GetAttribute(const std::string& path, const std::string& name, std::string& value) override {
    return Fails("GetAttribute", host::WriteStep::None, path) ? error_
                                                              : FileCalls::GetAttribute(path, name, value);
  }
  int SetAttribute(int fd, const std::string& name, std::string_view value) override {
    return Fails("SetAttribute", host::WriteStep::None, PathOf(fd))
               ? error_
               : FileCalls::SetAttribute(fd, name, value);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Fails("Rename", host::WriteStep::Rename, to) ? error_ : FileCalls::Rename(from, to);
  }
  int SyncDirectory(const std::string& directory) override {
    std::string in = directory.ends_with('/') ? directory : directory + "/";
    return Fails("SyncDirectory", host::WriteStep::SyncDirectory, in) ? error_
                                                                      : FileCalls::SyncDirectory(directory);
  }
  int WriteBack(int fd, std::string_view old_bytes) override {
    return Fails("WriteBack", host::WriteStep::Restore, PathOf(fd)) ? error_
                                                                    : FileCalls::WriteBack(fd, old_bytes);
  }
  // A removal made to fail leaves the file where it is.
  int Remove(const std::string& path) override {
    return Fails("Remove", host::WriteStep::None, path) ? error_ : FileCalls::Remove(path);
  }

 private:
  struct Made {
    std::string name;
    std::string path;
    bool failed = false;
  };

  bool In(const std::string& path) const {
    if (only_in_.empty()) return true;
    return path.compare(0, only_in_.size(), only_in_) == 0 &&
           path.find('/', only_in_.size()) == std::string::npos;
  }
  void Log(const char* name, const std::string& path) { log_.push_back(Made{name, path}); }
  void MarkFailed() {
    log_.back().failed = true;
    ++failures_;
  }
  // Logs a call and tells whether it fails.
  bool Fails(const char* name, host::WriteStep step, const std::string& path) {
    Log(name, path);
    const int n = Calls();
    bool fails = false;
    if (at_call_ > 0) {
      fails = n == at_call_ || (span_ == FaultSpan::FromThenOn && n > at_call_);
    } else if (!on_call_.empty()) {
      fails = on_call_ == name;
    } else {
      fails = step != host::WriteStep::None && step == step_ && In(path);
    }
    if (fails) MarkFailed();
    return fails;
  }
  std::string PathOf(int fd) const {
    auto found = paths_.find(fd);
    return found == paths_.end() ? std::string() : found->second;
  }

  host::WriteStep step_;
  int error_;
  int at_call_ = 0;      // 0: by step or by name
  std::string on_call_;  // empty: by step or by number
  FaultSpan span_ = FaultSpan::OneCall;
  std::size_t good_bytes_ = 0;
  std::size_t written_ = 0;
  std::string only_in_;
  std::map<int, std::string> paths_;
  std::vector<Made> log_;
  int failures_ = 0;
};
