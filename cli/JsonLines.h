// JsonLines: tarn-cli's --json output, one JSON object a line, for programs that read what a run did.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "batch/Listener.h"
#include "textops/Outcome.h"
#include "textops/Report.h"

namespace cli {

// The version of the records' shape; a new field keeps it, a changed or
// removed one moves it.
inline constexpr int kJsonSchemaVersion = 1;

// Writes what a run does as JSON lines on `out`, as each file is delivered:
//   {"type":"start","data":{"schema_version":1,"program":"tarn-cli","version":"2.0","dry_run":false}}
//   {"type":"begin","data":{"path":P,"encoding":"GBK"}}              a file that was read
//   {"type":"change","data":{"path":P,"line_number":7,"before":T,"after":T}}
//   {"type":"end","data":{"path":P,"outcome":"changed","count":2,"changes_left_out":0}}
//   {"type":"skipped","data":{"path":P,"reason":"binary","errno":0}}
//   {"type":"failed","data":{"path":P,"kind":"not_valid_in_encoding","errno":0,"message":E,"message_zh":Z}}
//   {"type":"notice","data":{"path":P,"message":E}}
//   {"type":"summary","data":{"changed_files":3,"replacements":7,"unchanged_files":1,"skipped":{"binary":1},
//                             "failed_files":0,"stopped":false,"dry_run":false}}
// A path or a text is {"text":"..."} when it is valid UTF-8 (a text is first
// converted from its file's encoding), else {"bytes":"<base64>"}: never
// changed. "outcome" is "changed" (replaced or appended), "unchanged"
// (nothing found, or the line was there), and a file that fails has a
// "failed" record instead of "end".
class JsonLines final : public batch::Listener {
public:
    JsonLines(std::FILE* out, textops::Operation operation, bool dryRun);

    void fileDone(const std::string& path, const textops::Outcome& outcome, const textops::FileDiff& diff) override;
    void fileSkipped(const std::string& path, batch::SkipReason reason, int error) override;
    void fileFailed(const std::string& path, int error, const std::string& what) override;
    void notice(const std::string& path, const std::string& message) override;
    void finished(const batch::Summary& summary) override;

    // Whether every record was written.
    bool written() const { return ok_; }

private:
    void write(const std::string& type, const std::string& data);

    std::FILE* out_;
    textops::Operation operation_;
    bool dryRun_;
    bool ok_ = true;
};

// A JSON string for UTF-8 text.
std::string jsonString(std::string_view utf8);

} // namespace cli
