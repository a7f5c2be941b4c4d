// SummaryDialog: the summary of a replace, with the files that failed and those a stop left as they were.
#pragma once

#include <string>

#include <QDialog>

class QTreeWidget;

namespace batchui {

class ReplaceReport;

// The summary of a replace: what was changed, skipped and stopped, a table
// of the files that failed with the reason of each, and one of the files a
// stop left as they were; choosing one shows it in the window's list.
class SummaryDialog : public QDialog {
    Q_OBJECT
public:
    SummaryDialog(const ReplaceReport& report, QWidget* parent);

    QTreeWidget* failureTable() const { return failures_; }
    QTreeWidget* untouchedTable() const { return untouched_; }

signals:
    // A failed or untouched file was chosen (by its path as the engine names it).
    void fileChosen(const std::string& path);

private:
    QTreeWidget* failures_ = nullptr;
    QTreeWidget* untouched_ = nullptr;
};

} // namespace batchui
