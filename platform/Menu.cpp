/*
 * Records each appended item; a separator is stored without an id or text, whatever was passed.
 */
#include "platform/Menu.h"

bool CMenu::AppendMenu(unsigned flags, unsigned id, std::string_view text)
{
    if (flags & MF_SEPARATOR)
        m_items.push_back({MF_SEPARATOR, 0, {}});
    else
        m_items.push_back({flags, id, std::string(text)});
    return true;
}
