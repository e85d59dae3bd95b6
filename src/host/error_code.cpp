/*
 * Turns an errno value into a result code by searching one constant table, with zero answered
 * before the search and unlisted values after it.
 */
#include "host/error_code.h"

#include <cerrno>

namespace host {

namespace {

struct ErrnoCode {
  int errno_value;
  int code;
};

// The one table from operating-system errors to the program's codes.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kHostFileNotFound}, {ENOTDIR, kHostFileNotFound}, {ENOSPC, kHostDiskFull},
    {EDQUOT, kHostDiskFull},     {EFBIG, kHostDiskFull},       {EROFS, kHostWriteProtected},
    {ENXIO, kHostDriveNotReady}, {ENODEV, kHostDriveNotReady}, {ENOMEDIUM, kHostDriveNotReady},
    {EIO, kHostDriveNotReady},
};

}  // namespace

int HostErrorCode(int errno_value) {
  if (errno_value == 0) return kHostOk;
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.errno_value == errno_value) return entry.code;
  }
  // An unlisted EACCES, 13 on Linux, gives 1013; a negative value is not added, since -848 would
  // come out as 152, a listed code.
  return errno_value > 0 ? kHostOtherErrorBase + errno_value : kHostOtherErrorBase;
}

}  // namespace host
