// Reads: reading at an offset or on from where the file stands (a read that a signal does not cut short), and a path resolved.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "textops/base/Failure.h"

namespace textops {

// Reads up to `n` bytes at `offset` without moving the file's offset; fewer
// only at the end of the file. Throws FileError (`failure`).
std::size_t readAt(int fd, char* buf, std::size_t n, off_t offset, Failure failure = Failure::Read);

// Up to the end of the file, for readPieces().
inline constexpr std::uint64_t kToEnd = std::numeric_limits<std::uint64_t>::max();

// Hands the bytes [from, to) of the file open at `fd` to `piece`, read by
// position in pieces of `buf`'s size (64 KiB when it is empty), the file's
// offset left alone. With `to` kToEnd, up to the end of the file; a file that
// ends before `to` fails. Throws FileError (`failure`), and what `piece`
// throws.
void readPieces(int fd, std::uint64_t from, std::uint64_t to, std::vector<char>& buf,
                const std::function<void(std::string_view)>& piece, Failure failure = Failure::Read);

// Reads up to `n` > 0 bytes from where the file's offset stands: one read(2),
// made again when a signal cut it short; 0 at the end of the file. Throws
// FileError (Failure::Read).
std::size_t readSome(int fd, char* buf, std::size_t n);

// The absolute path of `path` with every link and "." and ".." resolved
// (realpath(3)); false, errno set, when it cannot be resolved.
bool resolvedPath(const std::string& path, std::string& resolved);

} // namespace textops
