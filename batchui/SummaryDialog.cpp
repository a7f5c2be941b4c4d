/*
 * Builds the summary dialog from a ReplaceReport. It shows the report's text as a selectable
 * label, then a failures table and an untouched-files table, each added only when the report has
 * such files, then the button box. Each row keeps the engine's path under a user role of its first
 * column. Activating a row, changing the current row, or pressing the show button emits
 * fileChosen() with that path. The report is read only while the dialog is built.
 */
#include "batchui/SummaryDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "batchui/ReplaceReport.h"

namespace batchui {

namespace {

// The path is kept as bytes beside the shown text, because the shown text may differ from the
// engine's name for the file.
constexpr int kPathRole = Qt::UserRole;

} // namespace

SummaryDialog::SummaryDialog(const ReplaceReport& report, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("替换结果"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(report.text(), this);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so clicking it closes the dialog through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A table of files with what became of each; choosing one shows it in
    // the window's list.
    auto addTable = [&](const QString& caption, const std::vector<ReplaceReport::NamedFile>& files) {
        auto* label = new QLabel(caption, this);
        auto* table = new QTreeWidget(this);
        // With the label as its buddy, the label's & mnemonic moves focus to the table.
        label->setBuddy(table);
        table->setColumnCount(2);
        table->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("原因")});
        table->setRootIsDecorated(false);
        table->setUniformRowHeights(true);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        for (const ReplaceReport::NamedFile& f : files) {
            auto* item = new QTreeWidgetItem(table, {f.shown, f.reason});
            item->setData(0, kPathRole, QByteArray::fromStdString(f.path));
            item->setToolTip(1, f.reason);
        }
        // The path column is sized to its contents. The reason column gets the rest, and its
        // tooltip shows a reason that is cut off.
        table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        layout->addWidget(label);
        // Stretch 1 lets the tables take any extra height, while the labels keep their own height.
        layout->addWidget(table, 1);
        auto choose = [this, table] {
            if (QTreeWidgetItem* item = table->currentItem())
                emit fileChosen(item->data(0, kPathRole).toByteArray().toStdString());
        };
        // Both signals go to the same handler, so moving through the rows with the keys already
        // shows each file, and activating the current row shows it again.
        connect(table, &QTreeWidget::itemActivated, this, choose);
        connect(table, &QTreeWidget::currentItemChanged, this, choose);
        return table;
    };
    if (!report.failures().empty()) {
        failures_ = addTable(QStringLiteral("失败的文件(&F)："), report.failures());
        QPushButton* show = buttons->addButton(QStringLiteral("在列表中显示(&S)"), QDialogButtonBox::ActionRole);
        // The show button acts on the current row of the failures table only.
        connect(show, &QPushButton::clicked, this, [this] {
            if (QTreeWidgetItem* item = failures_->currentItem())
                emit fileChosen(item->data(0, kPathRole).toByteArray().toStdString());
        });
        // Making the first failure current gives the show button a row to act on without the user
        // choosing one first.
        failures_->setCurrentItem(failures_->topLevelItem(0));
    }
    // A stopped replace names the files it left as they were: the window may
    // be about to close, and with it its list.
    if (!report.untouchedFiles().empty())
        untouched_ = addTable(QStringLiteral("没有处理的文件(&N)："), report.untouchedFiles());
    layout->addWidget(buttons);
    const QFontMetrics fm(font());
    const bool tables = failures_ != nullptr || untouched_ != nullptr;
    // The dialog is about 80 average characters wide. With a table it is 20 lines high; otherwise
    // it takes the height its contents ask for.
    resize(fm.averageCharWidth() * 80, tables ? fm.height() * 20 : sizeHint().height());
}

} // namespace batchui
