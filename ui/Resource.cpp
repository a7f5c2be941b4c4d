#include "ui/Resource.h"

std::string LoadResourceString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX: return "&About Tarn...";
    default: return {};
    }
}
