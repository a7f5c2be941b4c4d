#include "ui/TextFileEditor.h"

#include <langinfo.h>

#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/durable/WorkFileNames.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/search/LineReplacer.h"

CTextFileEditor::CTextFileEditor(MessageSink& sink) : m_sink(sink)
{
    // A file of ASCII bytes only takes the locale's character set (UTF-8 on
    // a usual system), so that a Chinese text put into it is written as every
    // other program there reads it.
    m_options.asciiFiles = textops::encodingForAsciiFiles(nl_langinfo(CODESET));
}

CTextFileEditor::CTextFileEditor(MessageSink& sink, const textops::Encoding& enc) : m_sink(sink)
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
    m_strWorkFile = textops::workFileName(0);
    return report(textops::Operation::Replace, textops::replaceInFile(path, find, replace, matchCase, m_options));
}

int CTextFileEditor::AppendLine(std::string path, std::string content, bool onlyIfAbsent, bool matchCase)
{
    return static_cast<int>(
        report(textops::Operation::Append, textops::appendLine(path, content, onlyIfAbsent, matchCase, m_options)));
}

// Tells the sink what the dialog shows of the outcome before its closing text,
// and turns the outcome into a plain count.
std::int64_t CTextFileEditor::report(textops::Operation operation, const textops::Outcome& outcome)
{
    m_outcome = outcome;
    m_report = textops::report(operation, outcome, textops::FrontEnd::Dialog);
    m_nCount = 0;
    m_bFailed = outcome.failed();
    if (!outcome.workFile.empty())
        m_strWorkFile = outcome.workFile;
    if (!m_report.notice.empty())
        m_sink.message(m_report.notice);
    if (m_report.atOnce)
        m_sink.error(m_report.failure);
    else if (!m_report.failure.empty())
        m_sink.message(m_report.failure);
    if (m_bFailed)
        return 0;
    m_nCount = outcome.count;
    return m_nCount;
}
