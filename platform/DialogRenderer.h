// createDialogWindow(): a dialog's window built from its template, the controls in template order, placed in dialog units.
#pragma once

#include <memory>

#include "platform/DialogTemplate.h"

class CDialog;
class DialogWindow;
class QWidget;

// Builds the window of `owner` from its template: controls in template order
// (which is the tab order), placed in dialog units converted with the dialog
// font's metrics, in the classic look. Returns null when a control cannot be
// created; nothing of the window is left then.
std::unique_ptr<DialogWindow> createDialogWindow(const DialogTemplate& dialogTemplate, CDialog& owner, QWidget* parent);
