// CCommandLineInfo: what the program's command line asks for, taken argument by argument.
#pragma once

#include <string>

// What the program's command line asks for. CWinApp::ParseCommandLine hands
// it the arguments one by one; this one keeps the first that is not an option
// as the file to open.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;

    // One argument: `flag` when it is an option ("-x", given here as "x"),
    // `last` for the last argument.
    virtual void ParseParam(const std::string& param, bool flag, bool last);

    // A file-system name, empty when the command line names no file.
    std::string m_strFileName;
};
