#include "batchui/DiffView.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "batchui/CharDiff.h"
#include "batchui/DisplayText.h"

namespace batchui {

namespace {

const QColor kOldLine(0xFF, 0xEB, 0xEB);
const QColor kOldMark(0xF5, 0xA0, 0xA0);
const QColor kNewLine(0xE6, 0xF6, 0xE6);
const QColor kNewMark(0x90, 0xD8, 0x90);
const QColor kGutter(0x70, 0x70, 0x70);
// Stands for text of a long line that is not shown.
const QString kEllipsis = QStringLiteral("…");

// A line's text without the line end it was read with.
QString withoutLineEnd(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // A replacement that brings line ends shows them as lines of their own.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// One side of a change: its lines, each in a block of the side's colour, with
// the gutter ("12 −") in front and `marks` on a darker ground; an ellipsis
// where text was cut off before (`cutStart`) or after it (`cutEnd`).
// `firstMark` takes the document position of the first marked text, if it
// has none yet.
void insertSide(QTextCursor& cursor, const QString& gutter, const QString& blank, const QString& text,
                const QList<CharDiff::Span>& marks, const QColor& line, const QColor& mark, bool cutStart,
                bool cutEnd, bool& firstBlock, int& firstMark)
{
    QTextBlockFormat block;
    block.setBackground(line);
    QTextCharFormat plain;
    QTextCharFormat marked;
    marked.setBackground(mark);
    QTextCharFormat gutterFormat;
    gutterFormat.setForeground(kGutter);

    qsizetype pos = 0;
    int spanIndex = 0;
    bool firstLine = true;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& l : lines) {
        if (firstBlock) {
            cursor.setBlockFormat(block);
            firstBlock = false;
        } else {
            cursor.insertBlock(block);
        }
        cursor.insertText(firstLine ? gutter : blank, gutterFormat);
        if (firstLine && cutStart)
            cursor.insertText(kEllipsis, gutterFormat);
        firstLine = false;
        // The line's text in runs, marked where a span covers it.
        const qsizetype end = pos + l.size();
        qsizetype at = pos;
        while (at < end) {
            while (spanIndex < marks.size() && marks[spanIndex].start + marks[spanIndex].length <= at)
                ++spanIndex;
            if (spanIndex < marks.size() && marks[spanIndex].start <= at) {
                const qsizetype stop = std::min(end, marks[spanIndex].start + marks[spanIndex].length);
                if (firstMark < 0)
                    firstMark = cursor.position();
                cursor.insertText(text.mid(at, stop - at), marked);
                at = stop;
            } else {
                const qsizetype stop = spanIndex < marks.size() ? std::min(end, marks[spanIndex].start) : end;
                cursor.insertText(text.mid(at, stop - at), plain);
                at = stop;
            }
        }
        pos = end + 1; // past the '\n'
    }
    if (cutEnd)
        cursor.insertText(kEllipsis, gutterFormat);
}

} // namespace

DiffView::DiffView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    // Keyboard users can move through it and select text to copy.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
}

void DiffView::showNothing()
{
    clear();
}

void DiffView::showOther(const FileListModel::Other& other)
{
    clear();
    QTextCursor cursor(document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(displayPath(other.path), bold);
    cursor.insertBlock();
    cursor.insertText(other.reason, QTextCharFormat());
}

void DiffView::showFile(const FileListModel::File& file)
{
    clear();
    QTextCursor cursor(document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QString head = QStringLiteral("%1（%2，%3 处）").arg(displayPath(file.path), encodingLabel(file.encoding, file.utf16)).arg(file.count);
    cursor.insertText(head, bold);
    if (!file.resultText.isEmpty()) {
        cursor.insertBlock();
        cursor.insertText(file.resultText, QTextCharFormat());
    }
    if (file.changesEncoding == nullptr) {
        moveCursor(QTextCursor::Start);
        return;
    }
    // The gutter is as wide as the largest line number.
    int width = 1;
    for (const ChangedRun& c : file.changes)
        width = std::max(width, static_cast<int>(QString::number(c.line).size()));
    const QString blank(width + 3, QLatin1Char(' '));
    int firstMark = -1;
    for (const ChangedRun& c : file.changes) {
        const QString before = withoutLineEnd(displayText(c.before, *file.changesEncoding));
        const QString after = withoutLineEnd(displayText(c.after, *file.changesEncoding));
        const CharDiff diff = diffChars(before, after);
        cursor.insertBlock(QTextBlockFormat());
        bool first = false;
        const QString number = QString::number(c.line).rightJustified(width);
        insertSide(cursor, number + QStringLiteral(" − "), blank, before, diff.removed, kOldLine, kOldMark, c.cutStart,
                   c.beforeCutEnd, first, firstMark);
        insertSide(cursor, QString(width, QLatin1Char(' ')) + QStringLiteral(" + "), blank, after, diff.added, kNewLine,
                   kNewMark, c.cutStart, c.afterCutEnd, first, firstMark);
    }
    if (file.changesLeftOut > 0) {
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText(QStringLiteral("……另有 %1 处改动没有列出。").arg(file.changesLeftOut), QTextCharFormat());
    }
    moveCursor(QTextCursor::Start);
    scrollToMark(firstMark);
}

void DiffView::scrollToMark(int position)
{
    if (position < 0)
        return;
    // A change far along a long line: the view is scrolled across to it,
    // with some of the text before it in sight.
    QTextCursor at(document());
    at.setPosition(position);
    QScrollBar* across = horizontalScrollBar();
    const int x = cursorRect(at).left() + across->value();
    const int width = viewport()->width();
    if (x > width * 3 / 4)
        across->setValue(x - width / 4);
}

} // namespace batchui
