/*
 * Gives the built-in UTF-8 text of a string id; any unknown id gives an empty string.
 */
#include "ui/Resource.h"

std::string LoadResourceString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX: return "&About Tarn...";
    case IDS_BATCHREPLACE: return "批量替换(&B)…";
    default: return {};
    }
}
