// ObservingSink: a sink that hands every line on to another and tells a LineObserver each changed one, numbered.
#pragma once

#include <optional>

#include "textops/encoding/Utf16Order.h"
#include "textops/pass/LineObserver.h"
#include "textops/pass/ReplaceSink.h"

namespace textops {

// Passes everything on to `out` and tells `observer` each changed line with
// its number (so the pass numbers every line). With `utf16`, the pass tells a
// UTF-16 file's own bytes: the lines are told to the observer as UTF-8.
class ObservingSink final : public ReplaceSink {
public:
    ObservingSink(ReplaceSink& out, LineObserver& observer, std::optional<Utf16Order> utf16)
        : out_(out), observer_(observer), utf16_(utf16)
    {
    }

    bool wantsLineNumbers() const override { return true; }
    void unchanged(std::string_view lines, bool asStored) override { out_.unchanged(lines, asStored); }
    void changed(const ChangedLine& line) override;
    void endOfBlock() override { out_.endOfBlock(); }

private:
    ReplaceSink& out_;
    LineObserver& observer_;
    std::optional<Utf16Order> utf16_;
};

} // namespace textops
