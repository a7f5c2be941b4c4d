// RegexProgram: a regular expression compiled by PCRE2 (with its JIT) and its parsed replacement, shared by every file of a run.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "textops/search/RegexProgram.h"

#include <pcre2.h>

#include <memory>
#include <new>

#include "textops/search/RegexError.h"

namespace textops {

namespace {

std::string errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

struct ContextFree {
    void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};

} // namespace

RegexProgram::Compiled RegexProgram::compile(std::string_view pattern, std::uint32_t options, std::uint32_t newline)
{
    std::unique_ptr<pcre2_compile_context, ContextFree> context(pcre2_compile_context_create(nullptr));
    if (!context)
        throw std::bad_alloc();
    pcre2_set_newline(context.get(), newline);
    Compiled c;
    int error = 0;
    PCRE2_SIZE offset = 0;
    c.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                           context.get());
    if (c.code == nullptr) {
        if (error == PCRE2_ERROR_NOMEMORY)
            throw std::bad_alloc();
        throw RegexError(RegexError::Text::Pattern, errorText(error), offset);
    }
    // Without the JIT (a pattern too large for it) the interpreter matches, within the same limits.
    c.jit = pcre2_jit_compile(c.code, PCRE2_JIT_COMPLETE) == 0;
    if (c.jit) {
        c.anchored = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options | PCRE2_ANCHORED, &error, &offset, context.get());
        if (c.anchored != nullptr && pcre2_jit_compile(c.anchored, PCRE2_JIT_COMPLETE) != 0) {
            pcre2_code_free(c.anchored);
            c.anchored = nullptr;
        }
    }
    return c;
}

void RegexProgram::release(Compiled& c)
{
    pcre2_code_free(c.anchored);
    pcre2_code_free(c.code);
    c = Compiled{};
}

RegexProgram::RegexProgram(std::string_view pattern, std::string_view replacement, bool matchCase, bool crlfForm)
    : pattern_(pattern), matchCase_(matchCase)
{
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C;
    if (!matchCase)
        options |= PCRE2_CASELESS;
    // A line end is LF, CR LF or CR, as the tool cuts lines.
    any_ = compile(pattern, options, PCRE2_NEWLINE_ANYCRLF);
    if (crlfForm) {
        try {
            crlf_ = compile(pattern, options, PCRE2_NEWLINE_CRLF);
        } catch (...) {
            release(any_);
            throw;
        }
    }
    pcre2_pattern_info(any_.code, PCRE2_INFO_CAPTURECOUNT, &groups_);

    const pcre2_code* code = any_.code;
    try {
        replacement_ = ReplacementTemplate::parse(replacement, groups_, [code](const std::string& name) {
            std::vector<std::uint32_t> groups;
            PCRE2_SPTR first = nullptr;
            PCRE2_SPTR last = nullptr;
            const int entry = pcre2_substring_nametable_scan(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()), &first, &last);
            if (entry <= 0 || first == nullptr)
                return groups;
            // Each entry of the name table: the group's number in two bytes, then its name.
            std::uint32_t entrySize = 0;
            pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
            for (PCRE2_SPTR e = first; e <= last; e += entrySize)
                groups.push_back((static_cast<std::uint32_t>(e[0]) << 8) | e[1]);
            return groups;
        });
    } catch (...) {
        release(crlf_);
        release(any_);
        throw;
    }
}

RegexProgram::~RegexProgram()
{
    release(crlf_);
    release(any_);
}

} // namespace textops
