/*
 * A two-level tree model behind the file list. The top rows are the files in which the preview
 * found something, each checkable and in arrival order, followed by one row per shown group of
 * skipped or failed files, with those files as its children. A top-level index carries id 0 and a
 * group's child carries 1 + the group, so every index tells which list it reads. The calls go in
 * order: reset() for a new folder, then addPreviewEvents() as preview results arrive, then check
 * changes, then checkedFiles() for the run, then addReplaceEvents() and finishReplace(). The
 * checked count and checked replacement count are kept in step by setChecked().
 */
#include "batch/QuotedName.h"
#include "batchui/FileListModel.h"

#include <cerrno>

#include <QBrush>
#include <QColor>
#include <QFont>

#include "batchui/DisplayText.h"

namespace batchui {

namespace {

// Items of the first level carry this id; a group's files carry 1 + the group.
constexpr quintptr kTopLevel = 0;

// Skipped gets its own title; any other group gets the failed title, each with its size.
QString groupTitle(FileListModel::Group group, int size)
{
    return group == FileListModel::Group::Skipped ? QStringLiteral("已跳过的文件（%1）").arg(size)
                                                  : QStringLiteral("无法处理的文件（%1）").arg(size);
}

} // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractItemModel(parent) {}

// Trailing slashes are stripped but the root is kept: "a/b//" becomes "a/b", "/" stays "/".
// checkedChanged is emitted so the counts shown drop to zero.
void FileListModel::reset(const std::string& base)
{
    beginResetModel();
    base_ = base;
    while (base_.size() > 1 && base_.back() == '/')
        base_.pop_back();
    files_.clear();
    fileRows_.clear();
    for (auto& group : groups_)
        group.clear();
    notices_.clear();
    checkedCount_ = 0;
    checkedReplacements_ = 0;
    replacements_ = 0;
    unchanged_ = 0;
    checkable_ = true;
    endResetModel();
    emit checkedChanged();
}

// Paths under the base show relative to it: with base "/src", "/src/a.txt" shows as "a.txt".
// "/srcx/a" and "/src" itself stay whole, because the next character must be '/' and the path must
// be longer. With base "/", "/etc" shows as "etc".
QString FileListModel::shownPath(const std::string& path) const
{
    if (!base_.empty() && path.size() > base_.size() && path.compare(0, base_.size(), base_) == 0 &&
        (path[base_.size()] == '/' || base_ == "/"))
        return displayPath(path.substr(base_ == "/" ? 1 : base_.size() + 1));
    return displayPath(path);
}

// Sorts one batch of preview events into matched files, groups and notices, then inserts each kind
// with one insertion. A Done event from a cancelled file is dropped. A file with no match only
// raises the unchanged count.
void FileListModel::addPreviewEvents(const std::vector<RunEvent>& events)
{
    std::vector<File> found;
    std::vector<Other> others[kGroups];
    for (const RunEvent& e : events) {
        switch (e.kind) {
        case RunEvent::Kind::Done:
            if (e.outcome.failure == textops::Failure::Cancelled) {
                // Stopped in the middle: not looked at, as the files after it.
            } else if (e.outcome.failed()) {
                others[static_cast<int>(Group::Failed)].push_back({e.path, shownPath(e.path), failureText(e.outcome)});
            } else if (e.outcome.count == 0) {
                ++unchanged_;
            } else {
                File f;
                f.path = e.path;
                f.shown = shownPath(e.path);
                f.encoding = e.outcome.encoding;
                f.utf16 = e.outcome.utf16;
                f.count = e.outcome.count;
                f.stamp = e.outcome.stamp;
                f.changesEncoding = e.changesEncoding;
                f.changes = e.changes;
                f.changesLeftOut = e.changesLeftOut;
                found.push_back(std::move(f));
            }
            break;
        case RunEvent::Kind::Skipped:
            others[static_cast<int>(Group::Skipped)].push_back({e.path, shownPath(e.path), skipReasonText(e.reason, e.error)});
            break;
        case RunEvent::Kind::Failed:
            others[static_cast<int>(Group::Failed)].push_back(
                {e.path, shownPath(e.path), e.error != 0 ? errorText(e.error) : QString::fromLocal8Bit(batch::visibleText(e.message))});
            break;
        case RunEvent::Kind::Notice:
            notices_.push_back(shownPath(e.path) + QStringLiteral("：") + QString::fromLocal8Bit(batch::visibleText(e.message)));
            break;
        }
    }

    if (!found.empty()) {
        // New files go at fileCount(), before any group rows, which move down. Each new file
        // starts checked, so it adds to both checked counters.
        const int first = fileCount();
        beginInsertRows({}, first, first + static_cast<int>(found.size()) - 1);
        for (File& f : found) {
            fileRows_.emplace(f.path, fileCount());
            ++checkedCount_;
            checkedReplacements_ += f.count;
            replacements_ += f.count;
            files_.push_back(std::move(f));
        }
        endInsertRows();
        emit checkedChanged();
    }
    // Groups are appended after the files, so the group rows are found from the new file count.
    for (int g = 0; g < kGroups; ++g)
        appendOthers(g, others[g]);
}

// The first batch of a group inserts the group's row itself at the row it will take; the list is
// still empty when its row is computed. Later batches insert children under that row and then
// refresh the row, so its title shows the new size. `others` is left moved-from.
void FileListModel::appendOthers(int group, std::vector<Other>& others)
{
    if (others.empty())
        return;
    std::vector<Other>& list = groups_[group];
    if (list.empty()) {
        // The group's row appears with its first files in it.
        const int row = groupRow(static_cast<Group>(group));
        beginInsertRows({}, row, row);
        list = std::move(others);
        endInsertRows();
        return;
    }
    const QModelIndex parent = groupIndex(static_cast<Group>(group));
    const int first = static_cast<int>(list.size());
    beginInsertRows(parent, first, first + static_cast<int>(others.size()) - 1);
    for (Other& o : others)
        list.push_back(std::move(o));
    endInsertRows();
    emit dataChanged(parent, parent, {Qt::DisplayRole});
}

// Records replace results on the rows listed by the preview; events for other paths are ignored.
// The changed rows are refreshed as one range from low to high. Because low starts at fileCount()
// and high at -1, nothing is emitted when no row was touched.
void FileListModel::addReplaceEvents(const std::vector<RunEvent>& events)
{
    int low = fileCount(), high = -1;
    for (const RunEvent& e : events) {
        const auto it = fileRows_.find(e.path);
        if (it == fileRows_.end())
            continue;
        File& f = files_[static_cast<std::size_t>(it->second)];
        switch (e.kind) {
        case RunEvent::Kind::Done:
            // The tests run in order: done becomes Replaced, no failure becomes NotFound, Stale is
            // split on ENOENT (file gone versus changed), Cancelled becomes Stopped, and anything
            // else becomes Failed.
            if (e.outcome.done()) {
                f.result = Result::Replaced;
                f.replaced = e.outcome.count;
                f.resultText = QStringLiteral("已替换 %1 处").arg(e.outcome.count);
            } else if (!e.outcome.failed()) {
                f.result = Result::NotFound;
                f.resultText = QStringLiteral("没有找到，未改动");
            } else if (e.outcome.failure == textops::Failure::Stale) {
                f.result = Result::Stale;
                f.resultText = e.outcome.error == ENOENT ? QStringLiteral("预览后文件已不在，未替换")
                                                          : QStringLiteral("预览后文件被改动过，未替换");
            } else if (e.outcome.failure == textops::Failure::Cancelled) {
                f.result = Result::Stopped;
                f.resultText = QStringLiteral("已停止，未改动");
            } else {
                f.result = Result::Failed;
                f.resultText = QStringLiteral("失败：") + failureText(e.outcome);
            }
            break;
        case RunEvent::Kind::Skipped:
            f.result = Result::Skipped;
            f.resultText = QStringLiteral("已跳过：") + skipReasonText(e.reason, e.error);
            break;
        case RunEvent::Kind::Failed:
            f.result = Result::Failed;
            f.resultText = QStringLiteral("失败：") +
                           (e.error != 0 ? errorText(e.error) : QString::fromLocal8Bit(e.message));
            break;
        case RunEvent::Kind::Notice:
            break;
        }
        low = std::min(low, it->second);
        high = std::max(high, it->second);
    }
    if (high >= low)
        emit dataChanged(index(low, 0), index(high, ColumnCount - 1));
}

// A checked file still without a result when the run ends is marked stopped and not processed
// ("未处理"). This sets it apart from a file stopped while in hand ("未改动").
void FileListModel::finishReplace()
{
    int low = fileCount(), high = -1;
    for (int row = 0; row < fileCount(); ++row) {
        File& f = files_[static_cast<std::size_t>(row)];
        if (f.checked && f.result == Result::None) {
            f.result = Result::Stopped;
            f.resultText = QStringLiteral("已停止，未处理");
            low = std::min(low, row);
            high = std::max(high, row);
        }
    }
    if (high >= low)
        emit dataChanged(index(low, 0), index(high, ColumnCount - 1));
}

// Only the check column's state role is refreshed; the counts are untouched.
void FileListModel::setCheckable(bool checkable)
{
    if (checkable_ == checkable)
        return;
    checkable_ = checkable;
    if (!files_.empty())
        emit dataChanged(index(0, 0), index(fileCount() - 1, 0), {Qt::CheckStateRole});
}

// Keeps the two checked counters in step with the flag. It emits nothing; each caller signals
// once.
void FileListModel::setChecked(File& file, bool checked)
{
    if (file.checked == checked)
        return;
    file.checked = checked;
    checkedCount_ += checked ? 1 : -1;
    checkedReplacements_ += checked ? file.count : -file.count;
}

// Does nothing while checks are locked or the list is empty.
void FileListModel::setAllChecked(bool checked)
{
    if (!checkable_ || files_.empty())
        return;
    for (File& f : files_)
        setChecked(f, checked);
    emit dataChanged(index(0, 0), index(fileCount() - 1, 0), {Qt::CheckStateRole});
    emit checkedChanged();
}

// The checked files in list order, each with the stamp its preview recorded.
std::vector<batch::Settings::ListedFile> FileListModel::checkedFiles() const
{
    std::vector<batch::Settings::ListedFile> list;
    list.reserve(static_cast<std::size_t>(checkedCount_));
    for (const File& f : files_) {
        if (f.checked)
            list.push_back({f.path, f.stamp});
    }
    return list;
}

// A group row also has id 0 but its row is at or past fileCount(), so it yields null here.
const FileListModel::File* FileListModel::fileAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() != kTopLevel || index.row() >= fileCount())
        return nullptr;
    return &files_[static_cast<std::size_t>(index.row())];
}

// A child's id less one picks its group's list.
const FileListModel::Other* FileListModel::otherAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kTopLevel)
        return nullptr;
    const auto& list = groups_[index.internalId() - 1];
    return index.row() < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(index.row())] : nullptr;
}

QModelIndex FileListModel::indexOfFile(const std::string& path) const
{
    const auto it = fileRows_.find(path);
    return it == fileRows_.end() ? QModelIndex() : index(it->second, 0);
}

// A group's row comes after all files and after each earlier group that is shown. With 5 files and
// group 0 shown, group 1 sits at row 6.
int FileListModel::groupRow(Group group) const
{
    int row = fileCount();
    for (int g = 0; g < static_cast<int>(group); ++g)
        row += groupShown(g) ? 1 : 0;
    return row;
}

QModelIndex FileListModel::groupIndex(Group group) const
{
    return groupShown(static_cast<int>(group)) ? index(groupRow(group), 0) : QModelIndex();
}

// Children exist only under a top-level row that is a shown group's row.
QModelIndex FileListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row < rowCount() ? createIndex(row, column, kTopLevel) : QModelIndex();
    if (parent.internalId() != kTopLevel || parent.row() < fileCount())
        return {};
    for (int g = 0; g < kGroups; ++g) {
        if (groupShown(g) && groupRow(static_cast<Group>(g)) == parent.row())
            return row < static_cast<int>(groups_[g].size()) ? createIndex(row, column, quintptr(g + 1)) : QModelIndex();
    }
    return {};
}

// A child's parent is the row of the group named by its id.
QModelIndex FileListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return index(groupRow(static_cast<Group>(child.internalId() - 1)), 0);
}

// Only column 0 of a shown group's row has children: its files.
int FileListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        int rows = fileCount();
        for (int g = 0; g < kGroups; ++g)
            rows += groupShown(g) ? 1 : 0;
        return rows;
    }
    if (parent.internalId() != kTopLevel || parent.column() != 0 || parent.row() < fileCount())
        return 0;
    for (int g = 0; g < kGroups; ++g) {
        if (groupShown(g) && groupRow(static_cast<Group>(g)) == parent.row())
            return static_cast<int>(groups_[g].size());
    }
    return 0;
}

int FileListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// Three kinds of index are told apart in turn: a matched file, a skipped or failed file, and a
// group row.
QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (const File* f = fileAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case FileColumn:
                return f->shown;
            case EncodingColumn:
                return encodingLabel(f->encoding, f->utf16);
            case CountColumn:
                return QString::number(f->count);
            case NoteColumn:
                return f->resultText;
            }
            break;
        case Qt::CheckStateRole:
            if (index.column() == FileColumn)
                return f->checked ? Qt::Checked : Qt::Unchecked;
            break;
        case Qt::ToolTipRole:
            if (index.column() == FileColumn)
                return displayPath(f->path);
            if (index.column() == NoteColumn && !f->resultText.isEmpty())
                return f->resultText;
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == CountColumn)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Qt::ForegroundRole:
            if (index.column() == NoteColumn) {
                if (f->result == Result::Replaced)
                    return QBrush(QColor(0x00, 0x70, 0x20));
                if (f->result == Result::Failed || f->result == Result::Stale)
                    return QBrush(QColor(0xB0, 0x00, 0x00));
            }
            break;
        }
        return {};
    }
    if (const Other* o = otherAt(index)) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            if (index.column() == FileColumn)
                return role == Qt::ToolTipRole ? displayPath(o->path) : o->shown;
            if (index.column() == NoteColumn)
                return o->reason;
        }
        return {};
    }
    // A group's row.
    if (index.column() != FileColumn)
        return {};
    for (int g = 0; g < kGroups; ++g) {
        if (groupShown(g) && groupRow(static_cast<Group>(g)) == index.row()) {
            if (role == Qt::DisplayRole)
                return groupTitle(static_cast<Group>(g), static_cast<int>(groups_[g].size()));
            if (role == Qt::FontRole) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
        }
    }
    return {};
}

// Any value other than Qt::Checked unchecks the file.
bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != FileColumn || !checkable_)
        return false;
    const File* f = fileAt(index);
    if (f == nullptr)
        return false;
    setChecked(files_[static_cast<std::size_t>(index.row())], value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkedChanged();
    return true;
}

// Only a matched file's first column is checkable, and only while checks are allowed.
Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkable_ && index.column() == FileColumn && fileAt(index) != nullptr)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Column titles for the horizontal header only; other sections and roles give nothing.
QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case FileColumn:
        return QStringLiteral("文件");
    case EncodingColumn:
        return QStringLiteral("编码");
    case CountColumn:
        return QStringLiteral("处数");
    case NoteColumn:
        return QStringLiteral("说明");
    }
    return {};
}

} // namespace batchui
