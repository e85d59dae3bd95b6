#pragma once

// File calls for tests that fail one chosen step of writing a file with a
// chosen errno value, every time the step comes, so that whatever the writer
// tries next (a write in place, another place for a rescue file) meets the
// same failure unless it goes elsewhere. Everything else is the real call.

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "host/file_writer.h"

class FailingFileCalls : public host::FileCalls {
 public:
  FailingFileCalls(host::WriteStep step, int error) : step_(step), error_(error) {}

  // Writes go through until `bytes` bytes went out in all, then fail: a
  // short write followed by the failure.
  FailingFileCalls& AfterBytes(std::size_t bytes) {
    good_bytes_ = bytes;
    return *this;
  }
  // Only files in `directory` (a path ending in "/") fail; others are
  // written as usual.
  FailingFileCalls& OnlyIn(std::string directory) {
    only_in_ = std::move(directory);
    return *this;
  }
  // How many calls were made to fail.
  int Failures() const { return failures_; }

  int Open(const std::string& path, int flags, mode_t mode, int& fd) override {
    host::WriteStep step = (flags & O_CREAT) != 0 ? host::WriteStep::Create : host::WriteStep::Open;
    if (Fails(step, path)) return error_;
    int error = FileCalls::Open(path, flags, mode, fd);
    if (error == 0) paths_[fd] = path;
    return error;
  }
  int MakeTemporary(std::string& pattern, int& fd) override {
    if (Fails(host::WriteStep::Create, pattern)) return error_;
    int error = FileCalls::MakeTemporary(pattern, fd);
    if (error == 0) paths_[fd] = pattern;
    return error;
  }
  int ReadAll(int fd, std::string& bytes) override {
    return Fails(host::WriteStep::Read, PathOf(fd)) ? error_ : FileCalls::ReadAll(fd, bytes);
  }
  int Write(int fd, std::string_view bytes) override {
    if (step_ != host::WriteStep::Write || !In(PathOf(fd))) return FileCalls::Write(fd, bytes);
    std::size_t room = good_bytes_ > written_ ? good_bytes_ - written_ : 0;
    std::size_t now = std::min(room, bytes.size());
    if (now > 0) {
      if (int error = FileCalls::Write(fd, bytes.substr(0, now))) return error;
      written_ += now;
    }
    if (now == bytes.size()) return 0;
    ++failures_;
    return error_;
  }
  int Truncate(int fd, off_t length) override {
    return Fails(host::WriteStep::Truncate, PathOf(fd)) ? error_ : FileCalls::Truncate(fd, length);
  }
  int Sync(int fd) override {
    return Fails(host::WriteStep::Sync, PathOf(fd)) ? error_ : FileCalls::Sync(fd);
  }
  int Close(int fd) override {
    std::string path = PathOf(fd);
    paths_.erase(fd);
    int error = FileCalls::Close(fd);
    return Fails(host::WriteStep::Close, path) ? error_ : error;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Fails(host::WriteStep::Rename, to) ? error_ : FileCalls::Rename(from, to);
  }
  int SyncDirectory(const std::string& directory) override {
    std::string in = directory.ends_with('/') ? directory : directory + "/";
    return Fails(host::WriteStep::SyncDirectory, in) ? error_ : FileCalls::SyncDirectory(directory);
  }
  int WriteBack(int fd, std::string_view old_bytes) override {
    return Fails(host::WriteStep::Restore, PathOf(fd)) ? error_ : FileCalls::WriteBack(fd, old_bytes);
  }

 private:
  bool In(const std::string& path) const {
    if (only_in_.empty()) return true;
    return path.compare(0, only_in_.size(), only_in_) == 0 &&
           path.find('/', only_in_.size()) == std::string::npos;
  }
  bool Fails(host::WriteStep step, const std::string& path) {
    if (step != step_ || !In(path)) return false;
    ++failures_;
    return true;
  }
  std::string PathOf(int fd) const {
    auto found = paths_.find(fd);
    return found == paths_.end() ? std::string() : found->second;
  }

  host::WriteStep step_;
  int error_;
  std::size_t good_bytes_ = 0;
  std::size_t written_ = 0;
  std::string only_in_;
  std::map<int, std::string> paths_;
  int failures_ = 0;
};
