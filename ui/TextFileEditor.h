// CTextFileEditor: the worker behind both buttons of the main dialog.
#pragma once

#include <cstdint>
#include <string>

#include "textops/FileOptions.h"
#include "textops/Outcome.h"
#include "textops/Report.h"
#include "textops/encoding/Encoding.h"
#include "ui/MessageSink.h"

// The worker behind both buttons of the main dialog: a handler constructs one,
// calls one of its file operations and discards it. A thin layer over the
// engine's file operations (textops/FileReplace.h, textops/FileAppend.h) that
// reports the way the dialog has always reported: what the engine words for
// the dialog (textops/Report.h) goes to the message sink, and the operation
// ends in a plain result.
//
// Texts (find, replace, content) are bytes in the tool's own encoding (code
// page 936 widened to GB18030), converted into each file's own, which is found
// from its bytes; given an encoding, every file is taken in it and the texts
// as they stand. A path is a file-system name, used as it stands. A failure
// ends in 0 and leaves the file as it was; Failed() then tells it apart from
// "nothing found", and LastOutcome() says all. Bytes that are no character,
// met while ignoring case, and exhausted memory end an operation at once and
// are told to the sink's error(), as the application framework reports them.
class CTextFileEditor {
public:
    explicit CTextFileEditor(MessageSink& sink);
    CTextFileEditor(MessageSink& sink, const textops::Encoding& enc);
    ~CTextFileEditor();
    CTextFileEditor(const CTextFileEditor&) = delete;
    CTextFileEditor& operator=(const CTextFileEditor&) = delete;

    // Replaces every occurrence of `find` in `line` (which holds no NUL byte) by
    // `replace`, searching the line again after every splice; returns the count.
    // `find` must not be empty. Throws textops::ReplaceLimitError when the
    // replacing would never end (the line is then unchanged), and
    // std::invalid_argument for bytes that are no character while ignoring case.
    std::int64_t ReplaceInLine(std::string& line, std::string find, std::string replace, bool matchCase);

    // Rewrites the file with every occurrence replaced, line by line, and returns
    // the number of replacements; the file is replaced as a whole, and only when
    // something was replaced.
    std::int64_t ReplaceInFile(std::string path, std::string find, std::string replace, bool matchCase);

    // Appends CR LF, the content and CR LF to the file (created when missing);
    // with onlyIfAbsent, only when no line of the file equals the content.
    // Returns 1 when appended, else 0.
    int AppendLine(std::string path, std::string content, bool onlyIfAbsent, bool matchCase);

    // Follows the operations that come after, and can stop them (null: none).
    void SetProgress(textops::Progress* progress) { m_options.progress = progress; }

    // True when the last operation failed (the file is then as it was).
    bool Failed() const { return m_bFailed; }
    // All that the last operation came to.
    const textops::Outcome& LastOutcome() const { return m_outcome; }
    // What the dialog shows of it; its closing text is the dialog's to show.
    const textops::Report& LastReport() const { return m_report; }
    // The name of the work file of the last ReplaceInFile ("tempKiv.txt" unless
    // that name was taken; its full path when the current folder refused it
    // and it was made in the file's own folder).
    const std::string& WorkFileName() const { return m_strWorkFile; }

private:
    std::int64_t report(textops::Operation operation, const textops::Outcome& outcome);

    MessageSink& m_sink;
    textops::FileOptions m_options;
    std::int64_t m_nCount = 0;
    std::string m_strWorkFile;
    bool m_bFailed = false;
    textops::Outcome m_outcome;
    textops::Report m_report;
};
