// PreviewSink: the sink of a replace pass that describes the changes of a dry run to a ChangeObserver.
#pragma once

#include <string>
#include <string_view>

#include "textops/ChangeObserver.h"
#include "textops/ReplaceSink.h"
#include "textops/encoding/Encoding.h"
#include "textops/encoding/LineEnds.h"

namespace textops {

// Tells the observer of a dry run (FileOptions::preview) each line that a
// replace would change, with its number, as it is and as it would be, both in
// the form the file's line-end policy reads lines in. Writes nothing.
class PreviewSink final : public ReplaceSink {
public:
    PreviewSink(ChangeObserver& observer, const Encoding& enc)
        : observer_(observer), enc_(enc), lineEnds_(lineEndsFor(enc))
    {
    }

    bool wantsLineNumbers() const override { return true; }
    void unchanged(std::string_view, bool) override {}
    void changed(const ChangedLine& line) override;
    void endOfBlock() override {}

private:
    ChangeObserver& observer_;
    const Encoding& enc_;
    LineEnds lineEnds_;
    std::string before_;
    std::string after_;
};

} // namespace textops
