// CWinApp: the application object, whose InitInstance runs once Qt has started and the application is named.
#pragma once

#include <string>
#include <vector>

class CCommandLineInfo;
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

    // Hands the arguments to `info` one by one: "-x" as the option "x", every
    // argument after "--" as a plain one, a file: address as the path it
    // names (what a desktop may pass for a file).
    void ParseCommandLine(CCommandLineInfo& info) const;

    CWnd* m_pMainWnd = nullptr;
    // The program's arguments as the toolkit left them (its own options taken
    // out), without the program's name: bytes as given.
    std::vector<std::string> m_arguments;
};

CWinApp* AfxGetApp();

// The program's main: runs the application object.
int AfxWinMain(int argc, char* argv[]);
