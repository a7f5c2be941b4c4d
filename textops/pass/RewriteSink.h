// RewriteSink: the sink of a replace pass that writes the file's new content, under its line-end policy.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "textops/pass/ReplaceSink.h"
#include "textops/base/ByteSink.h"
#include "textops/base/TextWriter.h"
#include "textops/encoding/LineEnds.h"
#include "textops/base/ByteSource.h"

namespace textops {

// Writes what a replace pass made of the file to `out` (the work file of a
// SafeRewrite), every line end as the policy stores it. Lines without a
// replacement are written from where the pass read them, without a copy, and
// many pieces go out in one write.
class RewriteSink final : public ReplaceSink {
public:
    // Writes to `out` from the first line on.
    RewriteSink(ByteSink& out, LineEnds lineEnds) : writer_(out), lineEnds_(lineEnds), started_(true) {}

    // Writes nothing until the first change, so that a file without a match
    // makes nothing at all: `start` is called then (it creates what `out`
    // writes to), and the lines before are copied from `source`, the file
    // the pass reads, by position (pread), written as they would have been.
    RewriteSink(ByteSink& out, LineEnds lineEnds, int source, std::function<void()> start)
        : writer_(out), lineEnds_(lineEnds), source_(source), start_(std::move(start))
    {
    }

    // The lines before the first change are read again from `source`, from
    // its first byte on, instead of from the file by position: the file's
    // text as the pass read it, when that is not its bytes (a UTF-16 file).
    void readAgainThrough(ByteSource& source) { again_ = &source; }

    // Whether anything was written (the first change was met).
    bool started() const { return started_; }

    bool wantsLineNumbers() const override { return false; }
    void unchanged(std::string_view lines, bool asStored) override;
    void changed(const ChangedLine& line) override;
    void endOfBlock() override { writer_.flush(); }

private:
    void start();
    void writeUnchanged(std::string_view lines, bool asStored);

    TextWriter writer_;
    LineEnds lineEnds_;
    int source_ = -1;
    ByteSource* again_ = nullptr;
    std::function<void()> start_;
    bool started_ = false;
    std::uint64_t skipped_ = 0; // bytes of the file told before the first change
};

} // namespace textops
