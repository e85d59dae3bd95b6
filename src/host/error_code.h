#pragma once

// The result codes of file operations that the program shows messages for.
// Every host call that can fail reports one of these, or another non-zero
// code from HostErrorCode for an error with no message of its own.
namespace host {

inline constexpr int kHostOk = 0;
inline constexpr int kHostFileNotFound = 2;
inline constexpr int kHostDiskFull = 101;
inline constexpr int kHostWriteProtected = 150;
inline constexpr int kHostDriveNotReady = 152;

// An error without a code of its own maps to kHostOtherErrorBase plus its
// errno value, so it stays non-zero, never equals one of the codes above
// and still tells which error it was in a log line.
inline constexpr int kHostOtherErrorBase = 1000;

// Maps an errno value to the program's result code: 0 for 0; ENOENT and
// ENOTDIR give kHostFileNotFound; ENOSPC, EDQUOT and EFBIG kHostDiskFull;
// EROFS kHostWriteProtected; ENXIO, ENODEV, ENOMEDIUM and EIO
// kHostDriveNotReady; any other positive value kHostOtherErrorBase + value,
// and a negative value (never a real errno) kHostOtherErrorBase.
int HostErrorCode(int errno_value);

}  // namespace host
