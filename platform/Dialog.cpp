/*
 * Runs a modal dialog. DoModal builds a DialogWindow from the template, attaches it, pushes the
 * dialog on a stack of running dialogs, calls OnInitDialog and then exec. Clicks, system commands
 * and file drops come back from the window through SendCommand, SendSysCommand and SendDropFiles.
 * These feed dispatch, which walks the message map chain and calls the handler inside
 * platform::callHandler. The running stack gives dialogs without a parent their owner window.
 */
#include "platform/Dialog.h"

#include <vector>

#include <QPushButton>

#include "platform/DialogRenderer.h"
#include "platform/DialogWindow.h"
#include "platform/ExceptionReport.h"

namespace {

// Innermost running dialog last; nested DoModal calls push and pop in strict LIFO order.
std::vector<CDialog*>& runningDialogs()
{
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

// Keeps the dialog on the stack of running dialogs while it runs.
class RunningDialog {
public:
    // Popping happens in the destructor, so the entry goes away even when exec or OnInitDialog
    // unwinds by an exception.
    explicit RunningDialog(CDialog* dialog) { runningDialogs().push_back(dialog); }
    ~RunningDialog() { runningDialogs().pop_back(); }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;
};

} // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent) : m_template(dialogTemplate), m_pParent(parent)
{
}

CDialog::~CDialog() = default;

CDialog* CDialog::GetActiveDialog()
{
    return runningDialogs().empty() ? nullptr : runningDialogs().back();
}

QWidget* CDialog::ownerWidget() const
{
    // An explicit parent wins. Otherwise the innermost running dialog owns the new one, so a box
    // opened from a dialog stays above it.
    if (m_pParent)
        return m_pParent->GetSafeWidget();
    CDialog* active = GetActiveDialog();
    return active ? active->GetSafeWidget() : nullptr;
}

std::intptr_t CDialog::DoModal()
{
    // Reset on each run, so the same CDialog object can be shown again.
    m_ended = false;
    m_result = 0;
    m_window = createDialogWindow(m_template, *this, ownerWidget());
    // Template construction failed; no handler has run and nothing is attached.
    if (!m_window)
        return -1;
    Attach(m_window.get());
    // A DragAcceptFiles call made before DoModal is applied to the new window here.
    m_window->setAcceptFiles(m_acceptFiles);

    std::intptr_t result;
    {
        RunningDialog running(this);
        bool focusFirstTabStop = true;
        // If OnInitDialog throws, focusFirstTabStop stays true and the dialog still opens with
        // default focus.
        platform::callHandler([&] { focusFirstTabStop = OnInitDialog(); });
        if (focusFirstTabStop)
            m_window->focusFirstTabStop();
        // EndDialog called inside OnInitDialog cannot end exec, because the window is not yet
        // visible. The flag skips exec and returns that result directly.
        result = m_ended ? m_result : m_window->exec();
    }

    // Detach comes before reset, so the CWnd never refers to a destroyed widget.
    Detach();
    m_window.reset();
    return result;
}

void CDialog::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    // Before the window is shown, only the flag and result are recorded; DoModal reads them.
    if (m_window && m_window->isVisible())
        m_window->done(result);
}

CMenu* CDialog::GetSystemMenu(bool /*revert*/)
{
    return m_window ? m_window->systemMenu() : nullptr;
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return m_window ? m_window->item(id) : nullptr;
}

std::vector<std::pair<int, QWidget*>> CDialog::GetDlgItems() const
{
    return m_window ? m_window->items() : std::vector<std::pair<int, QWidget*>>{};
}

BaseUnits CDialog::GetBaseUnits() const
{
    return m_window ? m_window->baseUnits() : BaseUnits{};
}

void CDialog::MapDialogRect(CRect& rect) const
{
    const BaseUnits units = GetBaseUnits();
    // CRect holds right/bottom but mapping needs width/height. Example: {10,20,60,34} with units
    // {6,12} maps x 15, y 30, width 75, height 21, giving {15,30,90,51}.
    const QRect mapped = platform::mapDialogRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, units);
    rect = CRect{mapped.left(), mapped.top(), mapped.left() + mapped.width(), mapped.top() + mapped.height()};
}

void CDialog::SetDefID(int id)
{
    // Ids that are not push buttons are ignored.
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
        button->setDefault(true);
}

int CDialog::GetDefID() const
{
    // The first default push button in template order wins; 0 when there is none.
    for (const auto& [id, control] : GetDlgItems()) {
        if (auto* button = qobject_cast<QPushButton*>(control); button && button->isDefault())
            return id;
    }
    return 0;
}

void CDialog::DragAcceptFiles(bool accept)
{
    m_acceptFiles = accept;
    if (m_window)
        m_window->setAcceptFiles(accept);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(&dx);
    return true;
}

void CDialog::OnOK()
{
    // UpdateData here always returns true, so OnOK always ends the dialog unless a subclass
    // overrides it.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(unsigned id, std::intptr_t)
{
    // The low four bits are masked off. SC_CLOSE is sent as an IDCANCEL click, so the map's
    // OnCancel (or its override) decides whether the dialog closes.
    if ((id & 0xFFF0) == SC_CLOSE)
        SendCommand(IDCANCEL);
}

const MessageMap* CDialog::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDOK, &CDialog::OnOK),
        OnCommand(IDCANCEL, &CDialog::OnCancel),
    };
    // A null base makes CDialog's map the end of every chain.
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CDialog::GetMessageMap() const
{
    return GetThisMessageMap();
}

void CDialog::SendCommand(int id, unsigned code)
{
    dispatch(WM_COMMAND, code, id, 0);
}

void CDialog::SendSysCommand(unsigned id, std::intptr_t lParam)
{
    dispatch(WM_SYSCOMMAND, 0, static_cast<int>(id), lParam);
}

void CDialog::SendDropFiles(const CDropFiles& drop)
{
    dispatch(WM_DROPFILES, 0, 0, 0, &drop);
}

void CDialog::dispatch(unsigned message, unsigned code, int id, std::intptr_t lParam, const CDropFiles* drop)
{
    // Derived maps are searched before their bases, and the first matching entry handles the
    // message.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message != message)
                continue;
            // Drop and system-command rows match on the message alone; command rows also need id
            // and notification code.
            if (message == WM_DROPFILES) {
                platform::callHandler([&] { (this->*entry.onDropFiles)(*drop); });
                return;
            }
            if (message == WM_SYSCOMMAND) {
                platform::callHandler([&] { (this->*entry.onSysCommand)(static_cast<unsigned>(id), lParam); });
                return;
            }
            if (entry.id == id && entry.code == code) {
                platform::callHandler([&] { (this->*entry.onCommand)(); });
                return;
            }
        }
    }
    // A system command that no map row handles falls back to OnSysCommand. Unhandled drops and
    // commands are dropped silently.
    if (message == WM_SYSCOMMAND)
        platform::callHandler([&] { OnSysCommand(static_cast<unsigned>(id), lParam); });
}
