// ControlFactory: the makers of the controls a dialog template asks for by class id (the browser control).
#pragma once

#include <functional>
#include <string>

class QWidget;

// Makes the control of one class id inside `parent`; null when it cannot.
using ControlFactory = std::function<QWidget*(QWidget* parent)>;

// Registers the factory for a class id ("{8856F961-...}", any case) and returns
// the one it replaces; an empty factory removes the registration.
ControlFactory RegisterControlFactory(const std::string& clsid, ControlFactory factory);

// Lets dialogs host such controls; without it no template control of this kind
// can be created.
void AfxEnableControlContainer();

// The control for `clsid` made inside `parent`, or null when hosting is not
// enabled, no factory is registered or the factory fails.
QWidget* CreateHostedControl(const std::string& clsid, QWidget* parent);
