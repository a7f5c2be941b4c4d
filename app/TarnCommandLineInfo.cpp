#include "app/TarnCommandLineInfo.h"

void CTarnCommandLineInfo::ParseParam(const std::string& param, bool flag, bool last)
{
    // "--folder" arrives as the option "-folder".
    if (flag && param == "-folder") {
        m_bFolder = true;
        return;
    }
    CCommandLineInfo::ParseParam(param, flag, last);
}
