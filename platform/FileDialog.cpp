/*
 * Shows a file-open or file-save dialog through Qt or, while a test hook is set, passes the
 * request to that hook instead. Either way the chosen full paths end up in m_files, and
 * GetPathName reduces them to one path through pathNameOf. qtNameFilters turns the '|'-separated
 * filter string into Qt's name filters.
 */
#include "platform/FileDialog.h"

#include <utility>

#include <QFile>
#include <QFileDialog>

#include "platform/ClassicLook.h"
#include "platform/CodePageText.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"

namespace {

FileDialogHook& hook()
{
    static FileDialogHook h;
    return h;
}

} // namespace

FileDialogHook SetFileDialogHook(FileDialogHook h)
{
    // std::exchange stores the new hook and returns the old one, so a test can put it back
    // afterwards.
    return std::exchange(hook(), std::move(h));
}

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExt, const char* fileName, unsigned flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog), m_defaultExt(defaultExt ? defaultExt : ""), m_fileName(fileName ? fileName : ""),
      m_flags(flags), m_filter(filter ? filter : ""), m_pParent(parent)
{
}

std::intptr_t CFileDialog::DoModal()
{
    // Cleared first so that a cancelled run leaves GetPathName empty rather than the last choice.
    m_files.clear();
    if (hook()) {
        FileDialogResult result = hook()(FileDialogRequest{m_open, m_title, m_filter, m_flags});
        // An accepted answer with no files counts as a cancel.
        if (!result.accepted || result.files.empty())
            return IDCANCEL;
        m_files = std::move(result.files);
        return IDOK;
    }

    QWidget* owner = m_pParent ? m_pParent->GetSafeWidget() : nullptr;
    // With no parent given, the box is modal on the active dialog, if there is one.
    if (!owner && CDialog::GetActiveDialog())
        owner = CDialog::GetActiveDialog()->GetSafeWidget();
    QFileDialog dialog(owner, platform::fromResourceText(m_title));
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (m_open)
        dialog.setFileMode((m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = platform::qtNameFilters(m_filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The descriptions already name their patterns as the user knows them.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
    }
    if (!m_defaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(m_defaultExt));
    if (!m_fileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(m_fileName)));
    platform::applyClassicLook(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    for (const QString& file : dialog.selectedFiles())
        m_files.push_back(QFile::encodeName(file).toStdString());
    return m_files.empty() ? IDCANCEL : IDOK;
}

std::string CFileDialog::GetPathName() const
{
    return platform::pathNameOf(m_files);
}

namespace platform {

QStringList qtNameFilters(std::string_view filter)
{
    QStringList parts = fromResourceText(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts come in description/pattern pairs: "Text (*.txt)|*.txt|All Files (*.*)|*.*||" splits
    // into six parts, i takes 0 and 2 for two filters, and the empty part at i = 4 ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

std::string pathNameOf(const std::vector<std::string>& files)
{
    if (files.empty())
        return {};
    if (files.size() == 1)
        return files.front();
    // With several files, the folder is the first path up to its last slash, so "/home/a/x.txt"
    // gives "/home/a". A path with no slash gives ".", and a path directly under the root gives
    // "/".
    const std::string& first = files.front();
    const auto slash = first.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : first.substr(0, slash);
}

} // namespace platform
