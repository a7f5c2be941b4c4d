// RegexReplacer: the matches of a regular expression in a line or a file, left to right as a global substitution finds them, each with its replacement in the file's encoding.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "textops/search/RegexReplacer.h"

#include <pcre2.h>
#include <time.h>

#include <new>
#include <stdexcept>

#include "textops/base/FileError.h"

namespace textops {

namespace {

// A clock that costs a few nanoseconds to read, good to a few milliseconds:
// read after every search.
std::int64_t coarseNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void conversionFailed(const TextConversionError& e)
{
    throw FileError(e.character() != 0 ? Failure::TextNotRepresentable : Failure::TextInvalid, "", 0, e.character());
}

std::string errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "PCRE2 error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

} // namespace

RegexReplacer::RegexReplacer(const RegexProgram& program, const Encoding& enc, const RegexBounds& bounds,
                             std::uint64_t fileSize)
    : program_(program), enc_(enc), subject_(enc)
{
    // The replacement's text first: a character the file cannot hold refuses
    // the file before anything is read.
    const bool utf8 = enc.fastPath() == Encoding::FastPath::Utf8;
    for (const ReplacementTemplate::Piece& piece : program.replacement().pieces()) {
        if (piece.isGroup() || utf8) {
            encodedText_.push_back(piece.text);
            continue;
        }
        try {
            encodedText_.push_back(enc.fromUtf8(piece.text));
        } catch (const TextConversionError& e) {
            conversionFailed(e);
        }
    }

    matchData_ = pcre2_match_data_create_from_pattern(program.code(), nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (matchData_ == nullptr || context_ == nullptr) {
        pcre2_match_data_free(matchData_);
        pcre2_match_context_free(context_);
        throw std::bad_alloc();
    }
    pcre2_set_match_limit(context_, bounds.matchLimit);
    pcre2_set_depth_limit(context_, bounds.depthLimit);
    pcre2_set_heap_limit(context_, bounds.heapLimitKiB);
    if (program.jitCompiled()) {
        // The JIT's own stack is small; a pattern that needs more gets it up
        // to the bound, beyond which the search fails as a limit reached.
        jitStack_ = pcre2_jit_stack_create(32 * 1024, bounds.jitStackBytes, nullptr);
        if (jitStack_ != nullptr)
            pcre2_jit_stack_assign(context_, nullptr, jitStack_);
    }

    const std::int64_t chunks = static_cast<std::int64_t>(fileSize >> 24);
    const std::int64_t ms = bounds.time.count() + chunks * bounds.per16MiB.count();
    deadline_ = coarseNow() + ms * 1'000'000;
}

RegexReplacer::~RegexReplacer()
{
    pcre2_match_data_free(matchData_);
    pcre2_match_context_free(context_);
    pcre2_jit_stack_free(jitStack_);
}

void RegexReplacer::checkTime() const
{
    if (coarseNow() > deadline_)
        throw FileError(Failure::RegexLimit, "", 0);
}

int RegexReplacer::search(std::string_view subject, std::size_t offset, std::uint32_t options)
{
    const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
    // The JIT takes no anchoring at match time: the search that follows an
    // empty match (anchored, not empty at its start) takes the pattern
    // compiled anchored, else the interpreter.
    int rc = 0;
    const RegexProgram::LineEndForm form = form_;
    if (program_.jitCompiled(form) && options == 0)
        rc = pcre2_jit_match(program_.code(form), s, subject.size(), offset, 0, matchData_, context_);
    else if (program_.anchoredCode(form) != nullptr && options == (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED))
        rc = pcre2_jit_match(program_.anchoredCode(form), s, subject.size(), offset, PCRE2_NOTEMPTY_ATSTART, matchData_,
                             context_);
    else
        rc = pcre2_match(program_.code(form), s, subject.size(), offset, options, matchData_, context_);
    checkTime();
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH)
        return rc;
    switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
        throw FileError(Failure::RegexLimit, "", 0);
    case PCRE2_ERROR_NOMEMORY:
        throw std::bad_alloc();
    default:
        throw std::runtime_error("regular expression: " + errorText(rc));
    }
}

namespace {

// Whether every line end of `text` is a CR LF (and it has one).
bool onlyCrLfLineEnds(std::string_view text)
{
    bool any = false;
    for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string_view::npos; ++at) {
        if (text[at] == '\n' || at + 1 == text.size() || text[at + 1] != '\n')
            return false; // an LF alone, or a CR alone
        any = true;
        ++at; // past the LF
    }
    return any;
}

} // namespace

const std::vector<RegexReplacer::Match>& RegexReplacer::run(std::string_view raw, bool wholeText)
{
    matches_.clear();
    replacements_.clear();
    const std::string_view subject = subject_.set(raw);
    // A text whose every line end is a CR LF is matched with CR LF as its one
    // line end, so that $ never matches between the CR and the LF; a text
    // with other line ends too takes any of them, as lines are cut.
    form_ = wholeText && onlyCrLfLineEnds(subject) ? RegexProgram::LineEndForm::CrLf : RegexProgram::LineEndForm::Any;
    const std::size_t length = subject.size();
    std::size_t offset = 0;
    std::uint32_t options = 0;
    for (;;) {
        if (remaining_ == 0)
            break; // as many as were allowed: the rest stays as it is
        const int rc = search(subject, offset, options);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0 || offset >= length)
                break;
            // No non-empty match where the empty one was: on by one
            // character (a CR LF as one), and search again.
            ++offset;
            if (subject[offset - 1] == '\r' && offset < length && subject[offset] == '\n')
                ++offset;
            else
                while (offset < length && (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80)
                    ++offset;
            options = 0;
            continue;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData_);
        if (ov[1] < ov[0] || ov[0] < offset)
            throw std::runtime_error("regular expression: a match that \\K ends before it starts");
        Match m;
        m.start = subject_.rawOffset(ov[0]);
        m.end = subject_.rawOffset(ov[1]);
        m.replacementStart = replacements_.size();
        expand(raw, subject);
        m.replacementLength = replacements_.size() - m.replacementStart;
        matches_.push_back(m);
        if (remaining_ > 0)
            --remaining_;
        offset = ov[1];
        options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    return matches_;
}

void RegexReplacer::expand(std::string_view raw, std::string_view subject)
{
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData_);
    const std::uint32_t pairs = pcre2_get_ovector_count(matchData_);
    const auto& pieces = program_.replacement().pieces();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const ReplacementTemplate::Piece& piece = pieces[k];
        if (!piece.isGroup()) {
            replacements_ += encodedText_[k];
            continue;
        }
        // A name can stand for several groups: the first that took part. A
        // group that took no part gives nothing.
        std::uint32_t group = pairs;
        for (std::uint32_t g : piece.groups)
            if (g < pairs && ov[2 * g] != PCRE2_UNSET) {
                group = g;
                break;
            }
        if (group == pairs)
            continue;
        const std::size_t s = ov[2 * group];
        const std::size_t e = ov[2 * group + 1];
        if (e <= s)
            continue;
        if (piece.conversion == ReplacementTemplate::Case::AsIs) {
            const std::size_t rs = subject_.rawOffset(s);
            replacements_.append(raw.substr(rs, subject_.rawOffset(e) - rs));
            continue;
        }
        appendEncoded(convertCase(subject.substr(s, e - s), piece.conversion));
    }
}

void RegexReplacer::appendEncoded(const std::string& utf8)
{
    if (enc_.fastPath() == Encoding::FastPath::Utf8) {
        replacements_ += utf8;
        return;
    }
    try {
        replacements_ += enc_.fromUtf8(utf8);
    } catch (const TextConversionError& e) {
        conversionFailed(e);
    }
}

} // namespace textops
