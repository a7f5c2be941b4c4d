// PreviewSink: the sink of a replace pass that describes a dry run's changes as a unified diff.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textops/pass/ReplaceSink.h"
#include "textops/pass/RewriteSink.h"
#include "textops/base/SpillBuffer.h"
#include "textops/pass/UnifiedHunks.h"
#include "textops/base/ByteSink.h"
#include "textops/encoding/LineEnds.h"

namespace textops {

// Describes what a replace pass over the file open at `source` would write,
// as the hunks of a unified diff (textops/pass/UnifiedHunks.h). The new bytes are
// made by the rewrite's own writer (RewriteSink) under the same line-end
// policy, so that the diff holds exactly what the real run would write.
// Writes nothing to the file.
class PreviewSink final : public ReplaceSink {
public:
    PreviewSink(int source, LineEnds lineEnds, unsigned context = 3)
        : hunks_(source, context), lineEnds_(lineEnds), writer_(capture_, lineEnds)
    {
    }

    bool wantsLineNumbers() const override { return false; }
    void unchanged(std::string_view lines, bool asStored) override;
    void changed(const ChangedLine& line) override;
    void endOfBlock() override {}

    // The hunks, once the pass is over.
    SpillBuffer finish() { return hunks_.finish(offset_); }

private:
    // What the writer writes, kept.
    class Capture final : public ByteSink {
    public:
        void write(const char* data, std::size_t n) override { bytes.append(data, n); }
        std::string bytes;
    };

    // What the rewrite would write for the bytes `old` told to the writer by `tell`.
    template <class Tell>
    void written(std::string_view old, Tell&& tell);

    UnifiedHunks hunks_;
    LineEnds lineEnds_;
    Capture capture_;
    RewriteSink writer_;
    std::uint64_t offset_ = 0; // of the next bytes in the file
};

} // namespace textops
