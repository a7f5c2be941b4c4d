// CMenu: a menu as a list of items, from which the dialog shows its system menu.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum : unsigned { MF_STRING = 0x0000, MF_SEPARATOR = 0x0800 };

struct MenuItem {
    unsigned flags;
    unsigned id;
    std::string text; // UTF-8; '&' marks the mnemonic
};

// A menu as a list of items; the dialog shows its system menu from it.
class CMenu {
public:
    bool AppendMenu(unsigned flags, unsigned id = 0, std::string_view text = {});
    const std::vector<MenuItem>& Items() const { return m_items; }

private:
    std::vector<MenuItem> m_items;
};
