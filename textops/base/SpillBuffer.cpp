// SpillBuffer: bytes kept in memory up to a bound, the rest in an unnamed temporary file.
#include "textops/base/SpillBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "textops/base/FileError.h"
#include "textops/base/Reads.h"
#include "textops/base/TemporaryFile.h"
#include "textops/base/TextWriter.h"

namespace textops {

namespace {

constexpr std::size_t kPiece = std::size_t{64} << 10;

} // namespace

// A limit of at least 1 keeps append() moving: with 0, `n` would stay 0 and the loop would never
// end.
SpillBuffer::SpillBuffer(std::size_t memoryLimit) : limit_(std::max<std::size_t>(memoryLimit, 1)) {}

SpillBuffer::SpillBuffer(SpillBuffer&& other) noexcept
    : limit_(other.limit_), memory_(std::move(other.memory_)), file_(std::move(other.file_)), spilled_(other.spilled_)
{
    // A moved-from string is not certain to be empty, so it is cleared; with `spilled_` at 0 the
    // source then reports size 0.
    other.memory_.clear();
    other.spilled_ = 0;
}

SpillBuffer& SpillBuffer::operator=(SpillBuffer&& other) noexcept
{
    if (this != &other) {
        limit_ = other.limit_;
        memory_ = std::move(other.memory_);
        file_ = std::move(other.file_);
        spilled_ = other.spilled_;
        other.memory_.clear();
        other.spilled_ = 0;
    }
    return *this;
}

// The temporary file is made on the first spill only; each spill writes at the file's current
// offset, after the bytes spilled before.
void SpillBuffer::spill()
{
    if (!file_.valid())
        file_ = unnamedTemporaryFile(Failure::TempFolder);
    writeAll(file_.get(), memory_.data(), memory_.size(), Failure::TempFolder);
    spilled_ += memory_.size();
    memory_.clear();
}

void SpillBuffer::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        // With a 65536 limit, appending 100000 bytes fills memory with 65536, spills them, then
        // keeps 34464 in memory.
        if (memory_.size() == limit_)
            spill();
        const std::size_t n = std::min(bytes.size(), limit_ - memory_.size());
        memory_.append(bytes.data(), n);
        bytes.remove_prefix(n);
    }
}

void SpillBuffer::append(const SpillBuffer& other)
{
    other.read([this](std::string_view piece) { append(piece); });
}

void SpillBuffer::read(const std::function<void(std::string_view)>& piece) const
{
    // The file's bytes come before those in memory; they are read by position, so later spills
    // still append at the file's end.
    if (spilled_ > 0) {
        std::vector<char> buf(kPiece);
        readPieces(file_.get(), 0, spilled_, buf, piece, Failure::TempFolder);
    }
    for (std::size_t at = 0; at < memory_.size(); at += kPiece)
        piece(std::string_view(memory_).substr(at, kPiece));
}

void SpillBuffer::clear()
{
    memory_.clear();
    // Resetting closes the unnamed file, so its bytes go with it.
    file_.reset();
    spilled_ = 0;
}

} // namespace textops
