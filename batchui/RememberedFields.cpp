/*
 * Reads and writes the remembered fields through a user-scoped QSettings store in INI format,
 * opened in its group "batch", so every key below lives in that group. load() and save() each open
 * a store of their own and close it on return, so nothing is held between calls. remember() only
 * reorders a list in memory; it reaches the store only through a later save().
 */
#include "batchui/RememberedFields.h"

#include <memory>

#include <QSettings>

namespace batchui {

namespace {

// ~/.config/tarn/tarn.ini (or below XDG_CONFIG_HOME), in its group [batch].
std::unique_ptr<QSettings> openStore()
{
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarn"),
                                         QStringLiteral("tarn"));
    s->beginGroup(QStringLiteral("batch"));
    return s;
}

} // namespace

RememberedFields RememberedFields::load()
{
    const std::unique_ptr<QSettings> store = openStore();
    QSettings& s = *store;
    RememberedFields f;
    f.folder = s.value(QStringLiteral("folder")).toString();
    f.includes = s.value(QStringLiteral("includes")).toString();
    f.excludes = s.value(QStringLiteral("excludes")).toString();
    // A missing key gives an empty list. A longer stored list, such as one edited by hand, is cut
    // to the first kHistory entries.
    f.finds = s.value(QStringLiteral("finds")).toStringList().mid(0, kHistory);
    f.replacements = s.value(QStringLiteral("replacements")).toStringList().mid(0, kHistory);
    return f;
}

void RememberedFields::save() const
{
    // QSettings writes its pending values by the time it is destroyed, which here is when `store`
    // goes out of scope at the end of save().
    const std::unique_ptr<QSettings> store = openStore();
    QSettings& s = *store;
    s.setValue(QStringLiteral("folder"), folder);
    s.setValue(QStringLiteral("includes"), includes);
    s.setValue(QStringLiteral("excludes"), excludes);
    s.setValue(QStringLiteral("finds"), finds);
    s.setValue(QStringLiteral("replacements"), replacements);
}

void RememberedFields::remember(QStringList& history, const QString& text)
{
    // Removing every copy before prepending keeps each text once: remembering "b" in ["a","b","c"]
    // gives ["b","a","c"]. The loop drops the oldest entries once an eleventh arrives.
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > kHistory)
        history.removeLast();
}

} // namespace batchui
