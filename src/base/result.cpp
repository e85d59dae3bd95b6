/*
 * Builds failure reasons without a final stop or blank and shows them again as a clause or a
 * sentence.
 */
#include "base/result.h"

#include <cstring>

namespace base {

Failure FailureOfErrno(int error) { return FailureBecause(std::strerror(error), error); }

// "disk full. " loses its blank, then its stop; a reason made only of stops and blanks ends up
// empty and is replaced below.
Failure FailureBecause(std::string reason, int error) {
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = "unknown error";
  return Failure{.reason = std::move(reason), .error = error};
}

Failure FailureAt(std::string_view place, Failure failure) {
  failure.reason.insert(0, std::string(place) + ": ");
  return failure;
}

std::string AsClause(const Failure& failure) { return failure.reason; }

std::string AsSentence(const Failure& failure) {
  std::string sentence = failure.reason;
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') {
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  }
  return sentence + '.';
}

}  // namespace base
