// MainIcon: the icon IDR_MAINFRAME.
#pragma once

#include "platform/Icon.h"

// The icon IDR_MAINFRAME: a page of text with a marked word and a plus.
const IconImages& MainFrameIcon();
