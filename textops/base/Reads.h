// Reads: reading at an offset or on from where the file stands (a read that a signal does not cut short), and a path resolved.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace textops {

// Reads up to `n` bytes at `offset` without moving the file's offset; fewer
// only at the end of the file. Throws FileError (Failure::Read).
std::size_t readAt(int fd, char* buf, std::size_t n, off_t offset);

// Reads up to `n` > 0 bytes from where the file's offset stands: one read(2),
// made again when a signal cut it short; 0 at the end of the file. Throws
// FileError (Failure::Read).
std::size_t readSome(int fd, char* buf, std::size_t n);

// The absolute path of `path` with every link and "." and ".." resolved
// (realpath(3)); false, errno set, when it cannot be resolved.
bool resolvedPath(const std::string& path, std::string& resolved);

} // namespace textops
