#include "platform/MessageBox.h"

#include <utility>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "platform/AppName.h"
#include "platform/ArrowCursor.h"
#include "platform/ClassicLook.h"
#include "platform/CodePageText.h"
#include "platform/Dialog.h"

namespace {

MessageBoxHook& hook()
{
    static MessageBoxHook h;
    return h;
}

QMessageBox::Icon iconOf(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook h)
{
    return std::exchange(hook(), std::move(h));
}

int AfxMessageBox(std::string_view text, unsigned type)
{
    if (hook())
        return hook()(MessageBoxRequest{std::string(text), AfxGetAppName(), type});

    // A dialog that is not shown yet (the start-up check runs before it is)
    // cannot carry a box: the box then stands on its own, centred on the screen.
    CDialog* active = CDialog::GetActiveDialog();
    QWidget* owner = active ? active->GetSafeWidget() : nullptr;
    QMessageBox box(owner && owner->isVisible() ? owner : nullptr);
    box.setWindowTitle(QFile::decodeName(QByteArray::fromStdString(AfxGetAppName())));
    // The text is shown as it stands: a fetched version text may hold '<'.
    box.setTextFormat(Qt::PlainText);
    box.setText(platform::fromCodePage(text));
    box.setIcon(iconOf(type));
    const bool yesNo = (type & 0x0F) == MB_YESNO;
    box.setStandardButtons(yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    platform::applyClassicLook(box);

    CArrowCursor arrow;
    const int answer = box.exec();
    if (!yesNo)
        return IDOK;
    return answer == QMessageBox::Yes ? IDYES : IDNO;
}
