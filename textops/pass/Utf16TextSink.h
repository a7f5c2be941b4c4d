// Utf16TextSink: a sink that hears a UTF-16 file's own bytes and hands its text in UTF-8 on, for a dry run's diff.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "textops/encoding/Utf16Order.h"
#include "textops/pass/ReplaceSink.h"

namespace textops {

// Decodes what a pass in a UTF-16 file's own bytes tells (whole lines, the
// mark apart) into the UTF-8 text the file holds, and tells `out` that: the
// dry run shows a UTF-16 file's diff as its text, whichever pass read it.
class Utf16TextSink final : public ReplaceSink {
public:
    Utf16TextSink(ReplaceSink& out, Utf16Order order) : out_(out), order_(order) {}

    bool wantsLineNumbers() const override { return out_.wantsLineNumbers(); }
    void unchanged(std::string_view lines, bool asStored) override;
    void changed(const ChangedLine& line) override;
    void endOfBlock() override;

private:
    // Decoded text, kept as long as `out` may hold on to what it was told.
    std::string_view kept(std::string_view utf16);

    ReplaceSink& out_;
    Utf16Order order_;
    std::deque<std::string> held_;
};

} // namespace textops
