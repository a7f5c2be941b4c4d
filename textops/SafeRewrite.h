#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "textops/ByteSink.h"
#include "textops/InterruptCleanup.h"
#include "textops/UniqueFd.h"

namespace textops {

// Rewrites a file as a whole: the new content goes to a work file, and
// commit() puts it in the file's place. Whatever happens (a full disk, a
// killed process, a power cut after commit), the file holds either its old
// bytes or all of its new bytes, and keeps its permissions, owner, group and
// extended attributes; a symbolic link to it stays a link. Destroyed without
// commit(), the unit removes its work file and the file is as it was.
//
// The work file is "tempKiv.txt" in the current folder, or the first free
// "tempKivN.txt": created exclusively, so that no existing file is ever
// opened, emptied or removed. It is removed when the process is told to stop.
//
// Every failure throws FileError: Failure::WorkFile for creating, writing or
// flushing the work file, Failure::NotWritable when the file may not be
// written, Failure::Commit for everything after that.
class SafeRewrite final : public ByteSink {
public:
    // `target` names the file as the user did; `targetStat` is what fstat said
    // of it when it was opened for reading.
    SafeRewrite(std::string target, const struct stat& targetStat);
    ~SafeRewrite() override;
    SafeRewrite(const SafeRewrite&) = delete;
    SafeRewrite& operator=(const SafeRewrite&) = delete;

    // Creates the work file.
    void open();
    const std::string& workFileName() const { return workName_; }

    void write(const char* data, std::size_t n) override;

    // Makes the bytes written the file's content.
    void commit();

    // Removes the work file; the file stays as it was.
    void discard();

private:
    void startWriteback();
    void commitByCopy(const std::string& resolved, const std::string& dir);

    std::string target_;
    struct stat targetStat_ {};
    std::string workName_;
    UniqueFd work_;
    bool workExists_ = false;
    InterruptCleanup onSignal_;
    std::uint64_t written_ = 0;
    std::uint64_t writebackFrom_ = 0;
};

} // namespace textops
