/*
 * Builds the main icon images once, on first call, and shares them with every caller.
 */
#include "ui/MainIcon.h"

#include "icons/tarn-16.xpm"
#include "icons/tarn-32.xpm"

const IconImages& MainFrameIcon()
{
    static const IconImages images{tarn_32_xpm, tarn_16_xpm};
    return images;
}
