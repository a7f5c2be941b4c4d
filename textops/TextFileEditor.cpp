#include "textops/TextFileEditor.h"

#include <new>
#include <stdexcept>

#include "textops/encoding/CodePage.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/search/LineReplacer.h"
#include "textops/Messages.h"

namespace {

const char kWorkFileName[] = "tempKiv.txt";

} // namespace

CTextFileEditor::CTextFileEditor(textops::MessageSink& sink) : m_sink(sink) {}

CTextFileEditor::CTextFileEditor(textops::MessageSink& sink, const textops::Encoding& enc) : m_sink(sink)
{
    m_options.fixedEncoding = &enc;
}

CTextFileEditor::~CTextFileEditor() = default;

std::int64_t CTextFileEditor::ReplaceInLine(std::string& line, std::string find, std::string replace, bool matchCase)
{
    const textops::Encoding& enc =
        m_options.fixedEncoding != nullptr ? *m_options.fixedEncoding : textops::CodePage::gb18030();
    textops::LineReplacer replacer(find, replace, matchCase, enc);
    return replacer.apply(line);
}

std::int64_t CTextFileEditor::ReplaceInFile(std::string path, std::string find, std::string replace, bool matchCase)
{
    m_strWorkFile = kWorkFileName;
    return report(textops::replaceInFile(path, find, replace, matchCase, m_options));
}

int CTextFileEditor::AppendLine(std::string path, std::string content, bool onlyIfAbsent, bool matchCase)
{
    return static_cast<int>(report(textops::appendLine(path, content, onlyIfAbsent, matchCase, m_options)));
}

// Tells the outcome the way the dialog has always been told: messages to the
// sink, a plain count, and the two errors of the string class as exceptions,
// which the application framework reports.
std::int64_t CTextFileEditor::report(const textops::Outcome& outcome)
{
    m_outcome = outcome;
    m_nCount = 0;
    m_bFailed = false;
    if (!outcome.workFile.empty())
        m_strWorkFile = outcome.workFile;
    const std::string notice = textops::messages::failureText(outcome.notice, outcome);
    if (!notice.empty())
        m_sink.message(notice);
    if (outcome.failed()) {
        if (outcome.failure == textops::Failure::InvalidCharacter)
            throw std::invalid_argument("no character of the encoding");
        if (outcome.failure == textops::Failure::OutOfMemory)
            throw std::bad_alloc();
        m_bFailed = true;
        // A file that cannot be opened for appending has always been told by
        // the closing text alone ("没有追加.").
        const std::string message = textops::messages::failureText(outcome.failure, outcome);
        if (!message.empty() && outcome.failure != textops::Failure::AppendOpen)
            m_sink.message(message);
        return 0;
    }
    m_nCount = outcome.count;
    return m_nCount;
}
