#pragma once

// The Delete a File command: the user picks any file in a file dialog and
// removes it after a confirmation.

#include <string>

// Removes the file `path` if the user may write it: it is first opened for
// reading and writing, and a file without any write permission bit counts as
// read-only (for the superuser too), so a read-only file is never removed.
// Returns the host's result code: 0 when the file is gone, 2 when it does not
// exist, another code for any other failure.
int RemoveWritableFile(const std::string& path);
// The same, giving the errno value of the failure (EACCES for a file without
// a write permission bit), or 0 when the file is gone.
int RemoveWritableFileErrno(const std::string& path);

// Runs the deletion dialog ("Select a file to delete", the name field
// starting with `wildcard`, OK and Cancel) until one file was removed or the
// user cancels the dialog or the confirmation "Permanently remove PATH?". A
// name that does not exist brings "The file PATH does not exist." and then
// the dialog again; any other failure brings "Cannot delete PATH: REASON."
// (the system's text for the error) and then the dialog again.
void DeleteAFile(const std::string& wildcard);
