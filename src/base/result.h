#pragma once

// The one way an operation reports that it failed. An operation that can
// fail returns a Result: its value, or a Failure that tells why. The reason
// text is made by the builders below, in one place, and shown in one of
// two forms: as the clause of a command's one-line message
// ("rollkit: FILE: No such file or directory") or as a sentence of a message
// box ("No such file or directory."). Exceptions are left for programming
// errors, for running out of memory and for the framework's unwinding of
// its modal loops.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace base {

// Why an operation failed.
struct Failure {
  // One phrase for a person, without a final full stop: the system's text
  // for an errno value as the system gives it ("No such file or
  // directory"), or the program's own words, which begin with a small
  // letter ("not a text file: it holds binary data") unless a name begins
  // them or the program has always shown them as it shows the system's
  // ("It is not a regular file"). Never empty.
  std::string reason;
  // The errno value behind the failure; 0 when there is none.
  int error = 0;
};

// The failure of a system call that gave `error` (an errno value, not 0):
// the system's text for it as the reason.
Failure FailureOfErrno(int error);
// A failure in the program's own words. A final full stop or blank of
// `reason` is dropped, so that both display forms can be made of it; an
// empty reason becomes "unknown error". `error` is the errno value behind
// it, if any.
Failure FailureBecause(std::string reason, int error = 0);
// `failure` with a place put before its reason: "line 7: " + reason,
// "/r/CLASS.RST: " + reason. The errno value stays.
Failure FailureAt(std::string_view place, Failure failure);

// The reason as the end of a one-line message: the phrase as it is.
std::string AsClause(const Failure& failure);
// The reason as a sentence of a message box: its first letter a capital (an
// ASCII letter only), a full stop at the end.
std::string AsSentence(const Failure& failure);

// A value of T, or the Failure that kept the operation from giving one.
// Made from either implicitly, so that an operation returns what it has:
// `return names;`, `return FailureOfErrno(errno);`. Value(), * and -> on a
// failure are programming errors (std::bad_variant_access), as Error() on a
// success is.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & { return std::get<0>(state_); }
  const T& Value() const& { return std::get<0>(state_); }
  T&& Value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  const Failure& Error() const { return std::get<1>(state_); }

  // A result equals a value when it holds that value; a failure equals none.
  friend bool operator==(const Result& result, const T& value) {
    return result.Ok() && result.Value() == value;
  }

 private:
  std::variant<T, Failure> state_;
};

// Success without a value, or the Failure. A default-made one is a success;
// Error() on a success is a programming error (std::bad_optional_access).
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool Ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return Ok(); }

  const Failure& Error() const { return failure_.value(); }

 private:
  std::optional<Failure> failure_;
};

}  // namespace base
