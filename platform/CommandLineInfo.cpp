#include "platform/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(const std::string& param, bool flag, bool /*last*/)
{
    // Options of the toolkit have been taken out already; others mean nothing here.
    if (!flag && m_strFileName.empty())
        m_strFileName = param;
}
