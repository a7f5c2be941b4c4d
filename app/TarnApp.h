// CTarnApp: the application, which runs the main dialog and ends when it closes.
#pragma once

#include "platform/WinApp.h"

// The application: runs the main dialog and ends when it closes.
class CTarnApp : public CWinApp {
public:
    CTarnApp() = default;

    bool InitInstance() override;
};

extern CTarnApp theApp;
