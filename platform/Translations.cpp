/*
 * Puts Qt's own texts into Simplified Chinese: the default locale is set first, then Qt's base
 * translations are loaded for it and installed on the application, and `why` names whichever of
 * the two steps failed.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool UseChineseTranslations(std::string& why)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // The default locale is set before anything is loaded, so it stays Chinese even when the
    // translations turn out to be missing.
    QLocale::setDefault(chinese);

    // Lives as long as the application: a translator must outlive its use.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt builds the file names from "qtbase", the "_" prefix and the locale's languages, and looks
    // in Qt's translations folder.
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        // On failure the translator is freed at once instead of waiting for the application
        // object.
        delete translator;
        why = "Qt's Chinese translations (qtbase_zh_CN.qm) are not in " + folder.toStdString();
        return false;
    }
    if (!QCoreApplication::installTranslator(translator)) {
        delete translator;
        why = "Qt did not take its Chinese translations";
        return false;
    }
    return true;
}

} // namespace platform
