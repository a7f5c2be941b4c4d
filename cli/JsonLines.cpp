// JsonLines: tarn-cli's --json output, one JSON object a line, for programs that read what a run did.
#include "cli/JsonLines.h"

#include <cstring>

#include "batch/SkipReason.h"
#include "textops/Messages.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/Encoding.h"
#include "textops/encoding/ShownText.h"
#include "textops/encoding/Utf8.h"
#include "version/Version.h"

namespace cli {

namespace {

// Standard base64 with '=' padding: each 3 bytes become 4 digits of 6 bits each.
std::string base64(std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The three bytes are packed into 24 bits, most significant first, and cut into four 6-bit
        // indexes.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One or two bytes left: one byte 0x4D gives v = 0x4D0000, indexes 19 and 16, so "TQ==". Two
    // bytes give three digits and one '='.
    if (i < bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// {"text": ...} for UTF-8 text, {"bytes": base64} for anything else.
std::string textOrBytes(std::string_view bytes)
{
    // validUtf8Prefix returns how many leading bytes are valid UTF-8. Only when that is all of
    // them is the text written as a JSON string, so names of any bytes still give valid JSON.
    if (textops::validUtf8Prefix(bytes) == bytes.size())
        return "{\"text\":" + jsonString(bytes) + "}";
    return "{\"bytes\":\"" + base64(bytes) + "\"}";
}

// A file's text: converted from its encoding to UTF-8, or its bytes when it
// is no text of it.
std::string fileText(std::string_view bytes, const textops::Encoding* enc)
{
    // No encoding, or one that is already UTF-8, needs no conversion.
    if (enc == nullptr || enc->fastPath() == textops::Encoding::FastPath::Utf8)
        return textOrBytes(bytes);
    try {
        // Text that the encoding cannot turn into UTF-8 goes out as base64 of its own bytes, so a
        // change line is still written.
        return "{\"text\":" + jsonString(enc->toUtf8(bytes)) + "}";
    } catch (const textops::TextConversionError&) {
        return "{\"bytes\":\"" + base64(bytes) + "\"}";
    }
}

std::string encodingName(const textops::Outcome& outcome)
{
    // UTF-16 is told by outcome.utf16 before encoding is looked at.
    if (outcome.utf16)
        return *outcome.utf16 == textops::Utf16Order::Be ? "UTF-16BE" : "UTF-16LE";
    // No encoding gives an empty name, which fileDone writes as null.
    if (outcome.encoding == nullptr)
        return "";
    switch (outcome.encoding->fastPath()) {
    case textops::Encoding::FastPath::Utf8:
        return "UTF-8";
    case textops::Encoding::FastPath::Cp936:
        // GBK and GB18030 both go through the Cp936 path; they are told apart by whether the code
        // page has four-byte characters.
        return outcome.encoding->codePage() != nullptr && outcome.encoding->codePage()->hasFourByteCharacters()
                   ? "GB18030"
                   : "GBK";
    default:
        return outcome.encoding->displayName();
    }
}

// The failure's name, as programs match on it.
const char* failureKind(textops::Failure failure)
{
    using textops::Failure;
    // Each enumerator listed has its own name; the return after the switch answers a value outside
    // them.
    switch (failure) {
    case Failure::None: return "none";
    case Failure::CannotOpen: return "cannot_open";
    case Failure::Utf16File: return "utf16_file";
    case Failure::Utf16Malformed: return "utf16_malformed";
    case Failure::InvalidCharacter: return "invalid_character";
    case Failure::OutOfMemory: return "out_of_memory";
    case Failure::NeverEnds: return "never_ends";
    case Failure::WorkFile: return "work_file";
    case Failure::TempFolder: return "temp_folder";
    case Failure::Read: return "read";
    case Failure::Commit: return "commit";
    case Failure::NotWritable: return "not_writable";
    case Failure::AppendOpen: return "append_open";
    case Failure::AppendWrite: return "append_write";
    case Failure::Cancelled: return "cancelled";
    case Failure::EncodingContradiction: return "encoding_contradiction";
    case Failure::NotValidInEncoding: return "not_valid_in_encoding";
    case Failure::TextNotRepresentable: return "text_not_representable";
    case Failure::TextInvalid: return "text_invalid";
    case Failure::Changed: return "changed";
    case Failure::Locked: return "locked";
    case Failure::AppendUndo: return "append_undo";
    case Failure::Backup: return "backup";
    case Failure::WorkFileReplaced: return "work_file_replaced";
    case Failure::TooManyOpenFiles: return "too_many_open_files";
    case Failure::RegexLimit: return "regex_limit";
    case Failure::WholeFileTooLarge: return "whole_file_too_large";
    case Failure::Stale: return "stale";
    }
    return "unknown";
}

// The failure in English; the file is as it was, but for append_undo.
const char* failureEnglish(textops::Failure failure)
{
    using textops::Failure;
    // Failure::None has an empty text, as does any value outside the switch.
    switch (failure) {
    case Failure::None: return "";
    case Failure::CannotOpen: return "Unable to open the file.";
    case Failure::Utf16File: return "The file is UTF-16 text, which the encoding chosen is not.";
    case Failure::Utf16Malformed: return "The file is no complete UTF-16 text (an odd length, or a surrogate out of its pair).";
    case Failure::InvalidCharacter: return "Encountered an improper argument.";
    case Failure::OutOfMemory: return "Out of memory.";
    case Failure::NeverEnds: return "The replacement keeps making the search text again: it would never end.";
    case Failure::WorkFile: return "The work file cannot be created or written (disk full, a file-size limit, or no permission).";
    case Failure::TempFolder: return "A temporary file cannot be created or written in $TMPDIR (else /tmp).";
    case Failure::Read: return "Reading the file failed.";
    case Failure::Commit: return "The file cannot be replaced (disk full, or no permission).";
    case Failure::NotWritable: return "The file may not be written (read-only, or no permission).";
    case Failure::AppendOpen: return "The file cannot be opened or created for appending.";
    case Failure::AppendWrite: return "Writing to the file failed; nothing was appended.";
    case Failure::Cancelled: return "Stopped.";
    case Failure::EncodingContradiction: return "The start of the file is UTF-8 and a later part is not: its encoding cannot be told.";
    case Failure::NotValidInEncoding: return "The file's content is no valid text of its encoding.";
    case Failure::TextNotRepresentable: return "A text holds a character that the file's encoding cannot hold.";
    case Failure::TextInvalid: return "A text is no valid text of its encoding.";
    case Failure::Changed: return "Another program changed the file meanwhile.";
    case Failure::Locked: return "Another program kept the file locked too long.";
    case Failure::AppendUndo: return "Writing to the file failed and could not be taken back: its end may hold part of the line.";
    case Failure::Backup: return "The backup cannot be made (disk full, or no permission).";
    case Failure::WorkFileReplaced: return "Another program replaced the work file meanwhile.";
    case Failure::TooManyOpenFiles: return "Too many open files.";
    case Failure::RegexLimit: return "Matching the regular expression reached a limit (backtracking, nesting or time).";
    case Failure::WholeFileTooLarge: return "The file is over 256 MiB, too large to be matched as one text.";
    case Failure::Stale: return "The file changed since it was previewed.";
    }
    return "";
}

std::string chinese(const std::string& codePageText)
{
    // Report texts are in the code page; this carries them into UTF-8 through the GB18030 code
    // page for message_zh.
    return textops::shownUtf8(codePageText, textops::CodePage::gb18030(), "\xEF\xBF\xBD");
}

} // namespace

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", c);
                out += u;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

JsonLines::JsonLines(std::FILE* out, textops::Operation operation, bool dryRun)
    : out_(out), operation_(operation), dryRun_(dryRun)
{
    // The constructor writes the start line, so it comes before any other line.
    write("start", "{\"schema_version\":" + std::to_string(kJsonSchemaVersion) + ",\"program\":\"tarn-cli\",\"version\":" +
                       jsonString(kTarnVersion) + ",\"dry_run\":" + (dryRun ? "true" : "false") + "}");
}

void JsonLines::write(const std::string& type, const std::string& data)
{
    const std::string line = "{\"type\":\"" + type + "\",\"data\":" + data + "}\n";
    // fwrite is tried on every call, so later lines are still written after one fails. ok_ turns
    // false on the first failed write or flush and stays false. Each line is flushed so a reader
    // sees it at once.
    ok_ = std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fflush(out_) == 0 && ok_;
}

void JsonLines::fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff& diff)
{
    // Each file gives a begin line, then either a failed line, or its change lines and an end
    // line.
    const std::string name = textOrBytes(path);
    const std::string enc = encodingName(outcome);
    write("begin", "{\"path\":" + name + ",\"encoding\":" + (enc.empty() ? "null" : jsonString(enc)) + "}");
    if (outcome.failed()) {
        // The Chinese text comes from the many-file report: when report.atOnce it is used as it
        // stands, else it is first carried from the code page.
        const textops::Report report = textops::report(operation_, outcome, textops::FrontEnd::ManyFiles);
        write("failed", "{\"path\":" + name + ",\"kind\":\"" + failureKind(outcome.failure) + "\",\"errno\":" +
                            std::to_string(outcome.error) + ",\"message\":" + jsonString(failureEnglish(outcome.failure)) +
                            ",\"message_zh\":" +
                            jsonString(report.atOnce ? report.failure : chinese(report.failure)) + "}");
        return;
    }
    // Before and after are the file's bytes, shown in UTF-8 through the file's encoding;
    // changes_left_out carries diff.linesLeftOut beside these lines.
    for (const textops::LineChange& change : diff.lines)
        write("change", "{\"path\":" + name + ",\"line_number\":" + std::to_string(change.number) +
                            ",\"before\":" + fileText(change.before, outcome.encoding) +
                            ",\"after\":" + fileText(change.after, outcome.encoding) + "}");
    // outcome.done() decides between changed and unchanged; count is outcome.count in both cases,
    // in a dry run too.
    write("end", "{\"path\":" + name + ",\"outcome\":\"" + (outcome.done() ? "changed" : "unchanged") +
                     "\",\"count\":" + std::to_string(outcome.count) +
                     ",\"changes_left_out\":" + std::to_string(diff.linesLeftOut) + "}");
}

void JsonLines::fileSkipped(const std::string& path, batch::SkipReason reason, int error)
{
    // The reason goes by the name skipReasonName gives; errno is whatever error the caller passes,
    // 0 included.
    write("skipped", "{\"path\":" + textOrBytes(path) + ",\"reason\":" + jsonString(batch::skipReasonName(reason)) +
                         ",\"errno\":" + std::to_string(error) + "}");
}

void JsonLines::fileFailed(const std::string& path, int error, const std::string& what)
{
    // A nonzero errno is a failure of the path itself, worded by the C library in English and by
    // systemErrorText in Chinese. 0 marks an exception, whose `what` serves for both. When the
    // library has no English text for the number, `what` is used.
    const char* english = error != 0 ? ::strerrordesc_np(error) : nullptr;
    write("failed", "{\"path\":" + textOrBytes(path) + ",\"kind\":\"" + (error != 0 ? "path" : "exception") +
                        "\",\"errno\":" + std::to_string(error) +
                        ",\"message\":" + jsonString(english != nullptr ? english : what) +
                        ",\"message_zh\":" +
                        jsonString(error != 0 ? chinese(textops::messages::systemErrorText(error)) : what) + "}");
}

void JsonLines::notice(const std::string& path, const std::string& message)
{
    write("notice", "{\"path\":" + textOrBytes(path) + ",\"message\":" + jsonString(message) + "}");
}

void JsonLines::finished(const batch::Summary& summary)
{
    std::string skipped = "{";
    // Only reasons with a nonzero count appear. A comma goes before each entry but the first, as
    // skipped is longer than "{" once one is in: with counts 0, 2, 0, 5 the object holds two
    // entries.
    for (int r = 0; r < batch::kSkipReasons; ++r) {
        const auto reason = static_cast<batch::SkipReason>(r);
        if (summary.skipped(reason) == 0)
            continue;
        if (skipped.size() > 1)
            skipped += ",";
        skipped += jsonString(batch::skipReasonName(reason)) + ":" + std::to_string(summary.skipped(reason));
    }
    skipped += "}";
    write("summary", "{\"changed_files\":" + std::to_string(summary.changedFiles()) +
                         ",\"replacements\":" + std::to_string(summary.replacements()) +
                         ",\"unchanged_files\":" + std::to_string(summary.unchangedFiles()) + ",\"skipped\":" + skipped +
                         ",\"failed_files\":" + std::to_string(summary.failedFiles()) +
                         ",\"stopped\":" + (summary.stopped() ? "true" : "false") +
                         ",\"dry_run\":" + (dryRun_ ? "true" : "false") + "}");
}

} // namespace cli
