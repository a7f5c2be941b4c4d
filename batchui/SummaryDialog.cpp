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
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (!report.failures().empty()) {
        auto* caption = new QLabel(QStringLiteral("失败的文件(&F)："), this);
        failures_ = new QTreeWidget(this);
        caption->setBuddy(failures_);
        failures_->setColumnCount(2);
        failures_->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("原因")});
        failures_->setRootIsDecorated(false);
        failures_->setUniformRowHeights(true);
        failures_->setSelectionMode(QAbstractItemView::SingleSelection);
        for (const ReplaceReport::FailedFile& f : report.failures()) {
            auto* item = new QTreeWidgetItem(failures_, {f.shown, f.reason});
            item->setData(0, kPathRole, QByteArray::fromStdString(f.path));
            item->setToolTip(1, f.reason);
        }
        failures_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        layout->addWidget(caption);
        layout->addWidget(failures_, 1);

        QPushButton* show = buttons->addButton(QStringLiteral("在列表中显示(&S)"), QDialogButtonBox::ActionRole);
        auto choose = [this] {
            if (QTreeWidgetItem* item = failures_->currentItem())
                emit fileChosen(item->data(0, kPathRole).toByteArray().toStdString());
        };
        connect(show, &QPushButton::clicked, this, choose);
        connect(failures_, &QTreeWidget::itemActivated, this, choose);
        connect(failures_, &QTreeWidget::currentItemChanged, this, choose);
        failures_->setCurrentItem(failures_->topLevelItem(0));
    }
    layout->addWidget(buttons);
    const QFontMetrics fm(font());
    resize(fm.averageCharWidth() * 80, report.failures().empty() ? sizeHint().height() : fm.height() * 20);
}

} // namespace batchui
