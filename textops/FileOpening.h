#pragma once

#include <sys/stat.h>

#include <string>

namespace textops {

// Opens a file for reading without ever blocking (a FIFO with no writer would
// otherwise hold the tool) and checks that it is a regular file.
// Returns -1 when it cannot be opened or is not a regular file (then
// `notRegular` is set).
int openRegularForReading(const std::string& path, struct stat& st, bool& notRegular);

// True when the file starts with a UTF-16 byte-order mark. Throws IoError when
// it cannot be read.
bool startsWithUtf16Mark(int fd);

} // namespace textops
