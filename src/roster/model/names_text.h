#pragma once

// A roster's names as a plain text file for other programs: one
// line per name, in list order, each the name's bytes exactly as stored and
// ended by carriage return and line feed; no header, no trailer. An empty
// roster gives an empty file.

#include <string>

#include "host/file_writer.h"
#include "tv/stream/string_collection.h"

// The text file's bytes for `list`.
std::string NamesAsText(const TStringCollection& list);

// The same lines as UTF-8 text, each ended by a line feed alone: the form the
// programs of this system expect (the command line's export). Every code page
// 437 byte becomes the character the screen shows for it, so no name can put
// a control character into the text.
std::string NamesAsUtf8Text(const TStringCollection& list);

// Writes the names of `list` to the text file `path` as the roster save
// writes a roster: the new text replaces an existing file whole or not at
// all, a read-only file is refused (also for the superuser), and anything but
// a regular file is refused without waiting for it.
host::WriteResult WriteNamesAsText(const std::string& path, const TStringCollection& list,
                                   host::FileCalls& calls = host::SystemFileCalls());
