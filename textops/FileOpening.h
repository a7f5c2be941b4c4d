#pragma once

#include <sys/stat.h>

#include <string>

namespace textops {

// True when the file starts with a UTF-16 byte-order mark. Throws IoError when
// it cannot be read.
bool startsWithUtf16Mark(int fd);

} // namespace textops
