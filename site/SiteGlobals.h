// SiteGlobals: the vendor site's built-in base address and the program's own version.
#pragma once

#include <string>

// The vendor site's base address: an absolute http URL ending in "/", built in
// at compile time (CMake cache variable TARN_SITE_URL) and never changed.
extern const std::string g_strSiteUrl;
// The program's own version: empty until the main dialog sets it to
// kTarnVersion (version/Version.h).
extern std::string g_strVersion;
