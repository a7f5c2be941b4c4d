// ReplaceReport: what a replace of the checked files came to, gathered from its events for the summary.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "batchui/RunEvent.h"

namespace batchui {

class FileListModel;

// What a replace of the checked files came to, gathered from its events:
// files changed and replacements made, files left alone by reason (a file
// changed since the preview among them), failures with their reasons, and
// the files a stop left untouched.
class ReplaceReport {
public:
    // A file named in the summary, with what became of it.
    struct NamedFile {
        std::string path;
        QString shown;
        QString reason;
    };

    // `filesAsked`: the checked files; `unchecked`: those the user left out.
    explicit ReplaceReport(int filesAsked = 0, int unchecked = 0) : asked_(filesAsked), unchecked_(unchecked) {}

    // `model` shows the paths and words the reasons as its list does.
    void add(const std::vector<RunEvent>& events, const FileListModel& model);
    void setStopped(bool stopped) { stopped_ = stopped; }
    // The checked files the replace left as they were, by name, once it is
    // over (FileListModel::finishReplace()).
    void setUntouchedFiles(std::vector<NamedFile> files) { untouchedFiles_ = std::move(files); }

    std::int64_t changedFiles() const { return changedFiles_; }
    std::int64_t replacements() const { return replacements_; }
    std::int64_t unchangedFiles() const { return unchanged_; }
    // Reasons in the order first met, each with its count.
    const std::vector<std::pair<QString, int>>& skipped() const { return skipped_; }
    const std::vector<NamedFile>& failures() const { return failures_; }
    bool stopped() const { return stopped_; }
    // Checked files the replace did not come to, or stopped in the middle of.
    int untouched() const { return asked_ - told_ + cancelled_; }
    const std::vector<NamedFile>& untouchedFiles() const { return untouchedFiles_; }
    int unchecked() const { return unchecked_; }
    // Files the replace has told of so far.
    int told() const { return told_; }

    // The summary in sentences.
    QString text() const;

private:
    void skip(const QString& reason);

    int asked_ = 0;
    int unchecked_ = 0;
    int told_ = 0;
    int cancelled_ = 0;
    std::int64_t changedFiles_ = 0;
    std::int64_t replacements_ = 0;
    std::int64_t unchanged_ = 0;
    std::vector<std::pair<QString, int>> skipped_;
    std::vector<NamedFile> failures_;
    std::vector<NamedFile> untouchedFiles_;
    bool stopped_ = false;
};

} // namespace batchui
