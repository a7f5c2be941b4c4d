// RegexSearch: a regular expression and its replacement as the user gave them, compiled before any file is touched, for the encodings files can be in.
#include "textops/search/RegexSearch.h"

#include "textops/base/FileError.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/Utf8.h"
#include "textops/search/RegexError.h"

namespace textops {

namespace {

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

RegexSearch::RegexSearch(std::string_view pattern, std::string_view replacement, TextForm form, Settings settings)
    : pattern_(pattern), settings_(settings)
{
    if (form == TextForm::Utf8 || (isAscii(pattern) && isAscii(replacement))) {
        shared_ = std::make_shared<RegexProgram>(pattern, replacement, settings.matchCase, settings.multiline);
        return;
    }
    if (form == TextForm::ToolEncoding) {
        const CodePage& tool = CodePage::gb18030();
        shared_ = std::make_shared<RegexProgram>(tool.toUtf8(pattern), tool.toUtf8(replacement), settings.matchCase,
                                                 settings.multiline);
        return;
    }
    // Bytes as they stand: what they are in each encoding a file can be in.
    const Encoding* encodings[] = {&Utf8::encoding(), &CodePage::gb18030(), &CodePage::gbk()};
    for (const Encoding* enc : encodings) {
        std::string p;
        std::string r;
        try {
            p = enc->toUtf8(pattern);
            r = enc->toUtf8(replacement);
        } catch (const TextConversionError&) {
            continue;
        }
        byEncoding_.emplace_back(enc, std::make_shared<RegexProgram>(p, r, settings.matchCase, settings.multiline));
    }
    if (byEncoding_.empty())
        throw RegexError(RegexError::Text::Pattern, "the texts are neither UTF-8 nor GB18030 text", 0);
}

const RegexProgram& RegexSearch::programFor(const Encoding& enc) const
{
    if (shared_)
        return *shared_;
    for (const auto& [e, program] : byEncoding_)
        if (e == &enc)
            return *program;
    throw FileError(Failure::TextInvalid, "", 0);
}

} // namespace textops
