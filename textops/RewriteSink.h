// RewriteSink: the sink of a replace pass that writes the file's new content, under its line-end policy.
#pragma once

#include <string_view>

#include "textops/ReplaceSink.h"
#include "textops/durable/ByteSink.h"
#include "textops/durable/TextWriter.h"
#include "textops/encoding/LineEnds.h"

namespace textops {

// Writes what a replace pass made of the file to `out` (the work file of a
// SafeRewrite), every line end as the policy stores it. Lines without a
// replacement are written from where the pass read them, without a copy, and
// many pieces go out in one write.
class RewriteSink final : public ReplaceSink {
public:
    RewriteSink(ByteSink& out, LineEnds lineEnds) : writer_(out), lineEnds_(lineEnds) {}

    bool wantsLineNumbers() const override { return false; }
    void unchanged(std::string_view lines, bool asStored) override;
    void changed(const ChangedLine& line) override;
    void endOfBlock() override { writer_.flush(); }

private:
    TextWriter writer_;
    LineEnds lineEnds_;
};

} // namespace textops
