/*
 * Runs a table of errno values through HostErrorCode and checks that related errors share one
 * code.
 */
#include "host/error_code.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace host {
namespace {

TEST(HostErrorCodeTest, MapsEachErrorToItsCode) {
  struct Case {
    int errno_value;
    int code;
  };
  // EACCES, EPERM and EISDIR come back as 1000 plus errno, so EACCES, 13 on Linux, gives 1013; the
  // negative -5 gives 1000, not 995.
  const Case cases[] = {
      {0, 0},
      {ENOENT, 2},
      {ENOTDIR, 2},
      {ENOSPC, 101},
      {EDQUOT, 101},
      {EFBIG, 101},
      {EROFS, 150},
      {ENXIO, 152},
      {ENODEV, 152},
      {ENOMEDIUM, 152},
      {EIO, 152},
      {EACCES, 1000 + EACCES},
      {EPERM, 1000 + EPERM},
      {EISDIR, 1000 + EISDIR},
      {-5, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostErrorCode(c.errno_value), c.code) << "errno " << c.errno_value;
  }
}

}  // namespace
}  // namespace host
