#include "batchui/HunkChanges.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace batchui {

namespace {

// Reads the hunks line by line as they come in pieces. Only an "@@" line is
// gathered whole (it is short); the text of a changed line is kept only while
// the bounds allow it.
class HunkReader {
public:
    HunkReader(std::size_t maxChanges, std::size_t maxBytes) : maxChanges_(maxChanges), maxBytes_(maxBytes) {}

    void feed(std::string_view piece)
    {
        while (!piece.empty()) {
            if (atLineStart_) {
                startLine(piece.front());
                atLineStart_ = false;
                if (mark_ != '@')
                    piece.remove_prefix(1); // the mark is no byte of the file
                continue;
            }
            const std::size_t lf = piece.find('\n');
            const std::string_view part = piece.substr(0, lf == std::string_view::npos ? piece.size() : lf + 1);
            take(part);
            piece.remove_prefix(part.size());
            if (lf != std::string_view::npos) {
                if (mark_ == '@')
                    readHeader();
                atLineStart_ = true;
            }
        }
    }

    HunkChanges finish()
    {
        endBlock();
        return std::move(result_);
    }

private:
    void startLine(char mark)
    {
        mark_ = mark;
        if (mark == '-' || mark == '+') {
            if (!inBlock_) {
                inBlock_ = true;
                blockLine_ = oldLine_;
                overflow_ = stopped_; // nothing after a change left out is kept
            }
            std::vector<std::string>& side = mark == '-' ? before_ : after_;
            if (!overflow_)
                side.emplace_back();
            ++(mark == '-' ? beforeCount_ : afterCount_);
            if (mark == '-')
                ++oldLine_;
        } else if (mark == '\\') {
            // "\ No newline at end of file": the line before it has no line end.
        } else {
            endBlock();
            if (mark == ' ')
                ++oldLine_;
            else if (mark == '@')
                header_.clear();
        }
    }

    void take(std::string_view bytes)
    {
        if (mark_ == '@') {
            header_.append(bytes);
            return;
        }
        if ((mark_ != '-' && mark_ != '+') || overflow_)
            return;
        if (blockBytes_ + bytes.size() > maxBytes_ - std::min(maxBytes_, heldBytes_)) {
            overflow_ = true; // this block is only counted
            before_.clear();
            after_.clear();
            return;
        }
        blockBytes_ += bytes.size();
        (mark_ == '-' ? before_ : after_).back().append(bytes);
    }

    // "@@ -a,b +c,d @@": the old side starts at line a, or after it when it
    // has no lines (b is 0).
    void readHeader()
    {
        const std::size_t minus = header_.find('-');
        if (minus == std::string::npos)
            return;
        char* end = nullptr;
        const unsigned long long start = std::strtoull(header_.c_str() + minus + 1, &end, 10);
        unsigned long long count = 1;
        if (end != nullptr && *end == ',')
            count = std::strtoull(end + 1, nullptr, 10);
        oldLine_ = count == 0 ? start + 1 : start;
    }

    void endBlock()
    {
        if (!inBlock_)
            return;
        const bool paired = beforeCount_ == afterCount_;
        const std::uint64_t changes = paired ? beforeCount_ : 1;
        if (overflow_) {
            stopped_ = true;
            result_.leftOut += changes;
        } else if (paired) {
            heldBytes_ += blockBytes_;
            for (std::size_t k = 0; k < before_.size(); ++k)
                keep({blockLine_ + k, std::move(before_[k]), std::move(after_[k])});
        } else {
            heldBytes_ += blockBytes_;
            Change c{blockLine_, {}, {}};
            for (std::string& l : before_)
                c.before += l;
            for (std::string& l : after_)
                c.after += l;
            keep(std::move(c));
        }
        inBlock_ = false;
        overflow_ = false;
        before_.clear();
        after_.clear();
        beforeCount_ = afterCount_ = 0;
        blockBytes_ = 0;
    }

    void keep(Change c)
    {
        if (result_.changes.size() >= maxChanges_) {
            stopped_ = true;
            ++result_.leftOut;
            return;
        }
        result_.changes.push_back(std::move(c));
    }

    std::size_t maxChanges_;
    std::size_t maxBytes_;
    HunkChanges result_;
    bool stopped_ = false; // a change was left out: those after it are too

    bool atLineStart_ = true;
    char mark_ = 0;
    std::string header_;
    std::uint64_t oldLine_ = 1;

    // The run of changed lines being read.
    bool inBlock_ = false;
    bool overflow_ = false;
    std::uint64_t blockLine_ = 0;
    std::vector<std::string> before_;
    std::vector<std::string> after_;
    std::uint64_t beforeCount_ = 0;
    std::uint64_t afterCount_ = 0;
    std::size_t blockBytes_ = 0;
    std::size_t heldBytes_ = 0;
};

} // namespace

HunkChanges readHunkChanges(const textops::SpillBuffer& hunks, std::size_t maxChanges, std::size_t maxBytes)
{
    HunkReader reader(maxChanges, maxBytes);
    hunks.read([&](std::string_view piece) { reader.feed(piece); });
    return reader.finish();
}

} // namespace batchui
