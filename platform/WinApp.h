#pragma once

class CWnd;

// The application object: one global instance of a class derived from it,
// constructed before main. AfxWinMain starts Qt, names the application after
// its executable and calls InitInstance; when that returns false the program
// ends with ExitInstance's result.
class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance();
    virtual int ExitInstance();

    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// The program's main: runs the application object.
int AfxWinMain(int argc, char* argv[]);
