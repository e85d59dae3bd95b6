#pragma once

// The fault loop: an operation on files run again and again, with its n-th
// file call made to fail, for n = 1, 2, 3 ... until a run reaches no n-th
// call, that is, runs through without a fault. After every run the test's
// own checks say what must hold whatever failed; the loop adds that no
// descriptor was left open, and stops at the first run whose checks fail,
// with the calls of that run in the message.
//
// To put an operation under it, write one function that sets the files up
// as the run needs them, runs the operation through the calls it is given,
// and checks the outcome:
//
//   FaultLoopCount count = RunFaultLoop("the merge", EIO, FaultSpan::OneCall,
//                                       [&](FailingFileCalls& calls) {
//     WriteFile(path, earlier);              // the same start for every run
//     Outcome outcome = Merge(path, calls);  // the operation, on these calls
//     if (calls.Failures() == 0) ...;        // the run without a fault
//     ...                                    // what must hold either way
//   });

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/failing_file_calls.h"

struct FaultLoopCount {
  int runs = 0;        // the n tried, the run without a fault included: its
                       // calls, plus one
  bool clean = false;  // every run's checks held
};

// Runs `run` with the n-th call failing with `error` (`span`: that call
// alone, or every call from it on) for n = 1, 2, ... as said above. The
// count is also recorded as a property of the test and printed, one line
// naming `what`.
inline FaultLoopCount RunFaultLoop(std::string_view what, int error, FaultSpan span,
                                   const std::function<void(FailingFileCalls&)>& run) {
  // Far more calls than any operation of the program makes: a loop that
  // gets here never ends.
  constexpr int kMostCalls = 5000;
  const std::string title = std::string(what) + ", errno " + std::to_string(error) +
                            (span == FaultSpan::OneCall ? ", one call" : ", every call from it on");
  FaultLoopCount count;
  const bool failed_before = ::testing::Test::HasFailure();
  for (int n = 1; n <= kMostCalls; ++n) {
    FailingFileCalls calls = FailingFileCalls::AtCall(n, error, span);
    {
      SCOPED_TRACE(title + ": call " + std::to_string(n) + " failing");
      run(calls);
      EXPECT_EQ(calls.OpenDescriptors(), 0u) << "a descriptor was left open";
    }
    ++count.runs;
    if (!failed_before && ::testing::Test::HasFailure()) {
      ADD_FAILURE() << title << ": the run with call " << n << " failing did not hold; its calls:\n"
                    << calls.Log();
      return count;
    }
    if (calls.Failures() == 0) {
      count.clean = !failed_before;
      std::string key;
      for (char c : title) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      ::testing::Test::RecordProperty(key, count.runs);
      std::printf("[fault loop] %s: calls 1 to %d failed in turn, then a run without a fault: all clean\n",
                  title.c_str(), count.runs - 1);
      return count;
    }
  }
  ADD_FAILURE() << title << ": still failing calls after " << kMostCalls << " runs";
  return count;
}

// What a file is besides its bytes, as one text to compare: its mode, owner
// and group, and every extended attribute the user may see with
// its value, the access ACL (system.posix_acl_access) among them; "none"
// when there is no such file.
inline std::string WhatAFileIs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  std::string text = "mode " + std::to_string(st.st_mode & 07777) + ", owner " + std::to_string(st.st_uid) +
                     ", group " + std::to_string(st.st_gid);
  std::string list(65536, '\0');
  ssize_t size = ::listxattr(path.c_str(), list.data(), list.size());
  std::vector<std::string> names;
  for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size); at = list.find('\0', at) + 1)
    names.emplace_back(list.c_str() + at);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string value(65536, '\0');
    ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    text += ", " + name + "=" + value;
  }
  return text;
}
