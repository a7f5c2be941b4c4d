// DiffView: the changed lines of one file, as they are and as they would be, the changed text marked.
#pragma once

#include <QTextEdit>

#include "batchui/FileListModel.h"

namespace batchui {

// The changed lines of one file, each as it is (−) and as it would be (+),
// with its line number and the changed text marked, in the file's encoding
// converted for display; a long line shows a window of it around the change,
// with an ellipsis where text is left out, scrolled across to it. For a file
// left alone: why.
class DiffView : public QTextEdit {
    Q_OBJECT
public:
    explicit DiffView(QWidget* parent = nullptr);

    void showFile(const FileListModel::File& file);
    void showOther(const FileListModel::Other& other);
    void showNothing();

private:
    // Scrolls across to the document position `position`, when it is far
    // to the right (none when negative).
    void scrollToMark(int position);
};

} // namespace batchui
