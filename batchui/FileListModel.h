// FileListModel: the files of a preview as the window lists them, and what became of each in the replace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include "batch/Settings.h"
#include "batchui/RunEvent.h"

namespace batchui {

// The files of a preview, as the window lists them: first every file with
// something to replace (path, encoding, count, a check box, checked at
// first), then a group of the files left alone with the reason, and a group
// of those that could not be handled. The files without a match are only
// counted. After a replace each file says what became of it.
//
// Events come in batches (batchui/BatchRun.h); each batch is one insertion of
// rows for each part, so that a list of a hundred thousand files stays quick.
class FileListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { FileColumn, EncodingColumn, CountColumn, NoteColumn, ColumnCount };
    enum class Group { Skipped, Failed };
    static constexpr int kGroups = 2;

    // What became of a file in the replace.
    enum class Result {
        None,       // not replaced yet
        Replaced,   // rewritten
        NotFound,   // nothing to replace any more
        Stale,      // changed (or gone) since the preview: left alone
        Skipped,    // left alone for a reason of the walk (it became a link, say)
        Failed,     // the operation failed: the file is as it was
        Stopped,    // left as it was because the replace was stopped
    };

    struct File {
        std::string path; // as the engine names it
        QString shown;    // below the folder
        const textops::Encoding* encoding = nullptr;
        std::optional<textops::Utf16Order> utf16; // a UTF-16 file's byte order (its text read as UTF-8)
        std::int64_t count = 0;
        textops::FileStamp stamp;
        const textops::Encoding* changesEncoding = nullptr;
        std::vector<ChangedRun> changes;
        std::uint64_t changesLeftOut = 0;
        bool checked = true;
        Result result = Result::None;
        std::int64_t replaced = 0;
        QString resultText;
    };
    // A file or folder of one of the groups.
    struct Other {
        std::string path;
        QString shown;
        QString reason;
    };

    explicit FileListModel(QObject* parent = nullptr);

    // Empties the list for a preview of the folder `base`, below which paths
    // are shown.
    void reset(const std::string& base);
    void addPreviewEvents(const std::vector<RunEvent>& events);
    // What a replace of the checked files told of them.
    void addReplaceEvents(const std::vector<RunEvent>& events);
    // The replace is over: a checked file it never came to (it was stopped,
    // or ended early) says so.
    void finishReplace();
    // Whether the check boxes can be changed (not while a replace runs).
    void setCheckable(bool checkable);
    void setAllChecked(bool checked);

    // The checked files in list order, with what the preview found of them.
    std::vector<batch::Settings::ListedFile> checkedFiles() const;

    int fileCount() const { return static_cast<int>(files_.size()); }
    int checkedCount() const { return checkedCount_; }
    std::int64_t checkedReplacements() const { return checkedReplacements_; }
    std::int64_t replacements() const { return replacements_; }
    std::int64_t unchangedCount() const { return unchanged_; }
    // Paths the preview has told of so far.
    std::int64_t toldCount() const
    {
        return fileCount() + unchanged_ + static_cast<std::int64_t>(groups_[0].size() + groups_[1].size());
    }
    int groupSize(Group group) const { return static_cast<int>(groups_[static_cast<int>(group)].size()); }
    // What was told of folders along the way (unreadable ignore rules).
    const QStringList& notices() const { return notices_; }

    const File* fileAt(const QModelIndex& index) const;
    const Other* otherAt(const QModelIndex& index) const;
    QModelIndex indexOfFile(const std::string& path) const;
    QModelIndex groupIndex(Group group) const;
    QString shownPath(const std::string& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The checked files (or their count of replacements) changed.
    void checkedChanged();

private:
    int groupRow(Group group) const;
    bool groupShown(int group) const { return !groups_[group].empty(); }
    void setChecked(File& file, bool checked);
    void appendOthers(int group, std::vector<Other>& others);

    std::string base_;
    std::vector<File> files_;
    std::unordered_map<std::string, int> fileRows_;
    std::vector<Other> groups_[kGroups];
    QStringList notices_;
    int checkedCount_ = 0;
    std::int64_t checkedReplacements_ = 0;
    std::int64_t replacements_ = 0;
    std::int64_t unchanged_ = 0;
    bool checkable_ = true;
};

} // namespace batchui
