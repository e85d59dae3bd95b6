/*
 * Checks that a result carries either a value or a failure, and that a failure's reason is worded
 * consistently. Two small helpers return both outcomes through implicit conversion, and the first
 * two tests read them back through the accessors. The last test runs a table of failures through
 * both renderings, then checks that error numbers survive.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace {

using base::Failure;
using base::Result;

Result<int> Half(int n) {
  if (n % 2 != 0) return base::FailureBecause(std::to_string(n) + " is odd");
  return n / 2;
}

Result<void> Check(bool fine) {
  if (!fine) return base::FailureOfErrno(ENOSPC);
  // Empty braces build the default result, which counts as success.
  return {};
}

TEST(Result, HoldsAValueOrWhyThereIsNone) {
  const Result<int> half = Half(8);
  ASSERT_TRUE(half.Ok());
  EXPECT_TRUE(static_cast<bool>(half));
  EXPECT_EQ(half.Value(), 4);
  EXPECT_EQ(*half, 4);
  EXPECT_TRUE(half == 4);
  EXPECT_FALSE(half == 3);
  EXPECT_THROW((void)half.Error(), std::bad_variant_access);

  const Result<int> odd = Half(7);
  ASSERT_FALSE(odd.Ok());
  EXPECT_FALSE(static_cast<bool>(odd));
  EXPECT_EQ(odd.Error().reason, "7 is odd");
  // A failure made from words alone carries error number 0.
  EXPECT_EQ(odd.Error().error, 0);
  EXPECT_THROW((void)odd.Value(), std::bad_variant_access);
  // The failure's own number is 0 here, yet comparing with 0 must still be false, because no value
  // is held.
  EXPECT_FALSE(odd == 0);

  // A value that cannot be copied moves out.
  Result<std::unique_ptr<std::string>> owned = std::make_unique<std::string>("Able, Ann");
  EXPECT_EQ(owned->get()->size(), 9u);
  std::unique_ptr<std::string> taken = std::move(owned).Value();
  EXPECT_EQ(*taken, "Able, Ann");

  // A string value is a value, never a reason.
  const Result<std::string> text = std::string("a reason?");
  EXPECT_TRUE(text.Ok());
}

TEST(Result, WithoutAValueIsASuccessUnlessMadeOfAFailure) {
  EXPECT_TRUE(Result<void>().Ok());
  EXPECT_TRUE(Check(true).Ok());
  const Result<void> full = Check(false);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.Error().error, ENOSPC);
  EXPECT_EQ(full.Error().reason, "No space left on device");
  // Asking a success for its error throws a different exception here than in Result<int>, so a
  // handler for one type misses the other.
  EXPECT_THROW((void)Result<void>().Error(), std::bad_optional_access);
}

TEST(Result, ReasonsAreMadeOnePhraseAndShownAsAClauseOrASentence) {
  struct Case {
    Failure failure;
    std::string clause;
    std::string sentence;
  };
  const Case cases[] = {
      {base::FailureOfErrno(ENOENT), "No such file or directory", "No such file or directory."},
      {base::FailureBecause("not a text file: it holds binary data"), "not a text file: it holds binary data",
       "Not a text file: it holds binary data."},
      // A sentence handed in loses its full stop, and gets it back as one.
      {base::FailureBecause("It is not a regular file."), "It is not a regular file",
       "It is not a regular file."},
      {base::FailureBecause("  . "), "unknown error", "Unknown error."},
      {base::FailureAt("line 7", base::FailureBecause("not UTF-8 text")), "line 7: not UTF-8 text",
       "Line 7: not UTF-8 text."},
      {base::FailureBecause("é is not ASCII"), "é is not ASCII", "é is not ASCII."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::AsClause(c.failure), c.clause);
    EXPECT_EQ(base::AsSentence(c.failure), c.sentence);
  }
  // Prefixing a place must keep the number of the wrapped failure.
  EXPECT_EQ(base::FailureAt("/r/CLASS.RST", base::FailureOfErrno(EACCES)).error, EACCES);
  EXPECT_EQ(base::FailureBecause("gone", EIO).error, EIO);
}

}  // namespace
