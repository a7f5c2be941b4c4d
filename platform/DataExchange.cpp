/*
 * Binds a CWnd to a dialog control by id, once.
 */
#include "platform/DataExchange.h"

#include <stdexcept>
#include <string>

#include "platform/Dialog.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // An already bound control is left alone, so repeated UpdateData calls bind only once.
    if (control.GetSafeWidget())
        return;
    QWidget* widget = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!widget)
        throw std::logic_error("the dialog has no control " + std::to_string(id));
    control.Attach(widget);
}
