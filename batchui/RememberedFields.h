// RememberedFields: what the window remembers from one use to the next: the folder, the patterns, the texts.
#pragma once

#include <QString>
#include <QStringList>

namespace batchui {

// What the window remembers from one use to the next (QSettings, in the
// user's configuration folder): the last folder, the file-name patterns, and
// the last ten texts searched for and put in their place, the latest first.
struct RememberedFields {
    static constexpr int kHistory = 10;

    QString folder;
    QString includes;
    QString excludes;
    QStringList finds;
    QStringList replacements;

    static RememberedFields load();
    void save() const;

    // Puts `text` first in `history`, once, keeping the latest kHistory.
    static void remember(QStringList& history, const QString& text);
};

} // namespace batchui
