/*
 * Tallies a replace run's events into counts and named files, and words them as the summary. add()
 * may be called once per batch of events as they arrive. Each event except a Notice counts as one
 * file told of, and that count, together with the cancelled files, gives untouched(). text() only
 * reads the tallies and writes one sentence for each non-empty category, always in the same order.
 */
#include "batchui/ReplaceReport.h"

#include <cerrno>

#include <QStringList>

#include "batchui/DisplayText.h"
#include "batchui/FileListModel.h"

namespace batchui {

namespace {

// The two wordings for a file made stale since the preview: one for a changed file, one for a file
// that is gone (ENOENT).
const QString kStale = QStringLiteral("预览后被改动");
const QString kGone = QStringLiteral("预览后已不在");

} // namespace

// A linear search keeps the reasons in the order first met, so the summary lists them that way.
void ReplaceReport::skip(const QString& reason)
{
    for (auto& [r, n] : skipped_) {
        if (r == reason) {
            ++n;
            return;
        }
    }
    skipped_.emplace_back(reason, 1);
}

void ReplaceReport::add(const std::vector<RunEvent>& events, const FileListModel& model)
{
    for (const RunEvent& e : events) {
        // Notices are dropped before counting, so told_ counts only files.
        if (e.kind == RunEvent::Kind::Notice)
            continue;
        ++told_;
        switch (e.kind) {
        case RunEvent::Kind::Done:
            // Order of the tests: a done file counts as changed; any other file that did not fail
            // had nothing left to replace; Stale becomes a skip; Cancelled counts toward
            // untouched(); any other failure is named with its reason.
            if (e.outcome.done()) {
                ++changedFiles_;
                replacements_ += e.outcome.count;
            } else if (!e.outcome.failed()) {
                ++unchanged_;
            } else if (e.outcome.failure == textops::Failure::Stale) {
                skip(e.outcome.error == ENOENT ? kGone : kStale);
            } else if (e.outcome.failure == textops::Failure::Cancelled) {
                // A cancelled file was told of but still counts as untouched: with 10 asked, 7
                // told and 1 cancelled, untouched() is 10 - 7 + 1 = 4.
                ++cancelled_;
            } else {
                failures_.push_back({e.path, model.shownPath(e.path), failureText(e.outcome)});
            }
            break;
        case RunEvent::Kind::Skipped:
            // Skips are grouped by their wording, so reasons that read the same share one count.
            skip(skipReasonText(e.reason, 0));
            break;
        case RunEvent::Kind::Failed:
            failures_.push_back({e.path, model.shownPath(e.path),
                                 e.error != 0 ? errorText(e.error) : QString::fromLocal8Bit(e.message)});
            break;
        case RunEvent::Kind::Notice:
            break;
        }
    }
}

QString ReplaceReport::text() const
{
    QStringList lines;
    // The first sentence is written even when both counts are zero.
    lines << QStringLiteral("已改动 %1 个文件，共替换 %2 处。").arg(changedFiles_).arg(replacements_);
    if (unchecked_ > 0)
        lines << QStringLiteral("没有勾选的 %1 个文件没有改动。").arg(unchecked_);
    if (unchanged_ > 0)
        lines << QStringLiteral("%1 个文件中已没有要替换的内容，没有改动。").arg(unchanged_);
    if (!skipped_.empty()) {
        // All skips go into one sentence: reasons counted 2 and 3 give a total of 5, followed by
        // each reason with its own count.
        int total = 0;
        QStringList parts;
        for (const auto& [reason, n] : skipped_) {
            total += n;
            parts << QStringLiteral("%1 %2 个").arg(reason).arg(n);
        }
        lines << QStringLiteral("跳过 %1 个文件（%2），没有改动。").arg(total).arg(parts.join(QStringLiteral("，")));
    }
    if (!failures_.empty())
        lines << QStringLiteral("%1 个文件失败，保持原样，原因见下表。").arg(failures_.size());
    if (untouched() > 0)
        lines << (stopped_ ? QStringLiteral("替换已停止：") : QString()) +
                     QStringLiteral("%1 个勾选的文件没有处理，保持原样。").arg(untouched());
    return lines.join(QLatin1Char('\n'));
}

} // namespace batchui
