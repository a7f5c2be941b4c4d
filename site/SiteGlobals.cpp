/*
 * Gives storage to the site address and version declared in the header.
 */
#include "site/SiteGlobals.h"

const std::string g_strSiteUrl = TARN_SITE_URL;
std::string g_strVersion;
