/*
 * Runs a dialog's handler inside one try block and turns any exception that escapes it into a
 * message box, so control returns to Qt's event loop and the dialog keeps running.
 */
#include "platform/ExceptionReport.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/MessageBox.h"
#include "platform/UnrepresentableTextError.h"

namespace platform {

void callHandler(const std::function<void()>& handler)
{
    // Qt must never see an exception: every one ends here.
    try {
        handler();
    } catch (const UnrepresentableTextError& e) {
        AfxMessageBox(e.message(), MB_OK | MB_ICONEXCLAMATION);
    } catch (const std::invalid_argument&) {
        AfxMessageBox("Encountered an improper argument.", MB_OK | MB_ICONSTOP);
    } catch (const std::bad_alloc&) {
        AfxMessageBox("Out of memory.", MB_OK | MB_ICONSTOP);
    } catch (const std::exception& e) {
        AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        AfxMessageBox("Unexpected error.", MB_OK | MB_ICONSTOP);
    }
}

} // namespace platform
