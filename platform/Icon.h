// AfxLoadIcon(): an icon resource, the same picture at 32 x 32 and 16 x 16, loaded for a window.
#pragma once

#include <memory>

class QIcon;

// An icon resource: the same picture at 32 x 32 and at 16 x 16, as XPM data.
struct IconImages {
    const char* const* xpm32;
    const char* const* xpm16;
};

// A loaded icon; one handle serves as both the big and the small window icon.
using HICON = std::shared_ptr<const QIcon>;

HICON AfxLoadIcon(const IconImages& images);
