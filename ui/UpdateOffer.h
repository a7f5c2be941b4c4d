// UpdateOffer: the start-up update check: the published version fetched off the user-interface thread, then offered.
#pragma once

#include <optional>
#include <string>

#include "site/SiteGlobals.h"

// The start-up update check, in two steps: the published version is fetched
// off the user-interface thread (FetchPublishedVersion, site/UpdateCheck.h);
// then, on that thread, OfferUpdate tells the user about a newer one.

// When `published` names a newer version than g_strVersion (see
// ui/VersionComparison.h), offers to download it from the site at `siteUrl`
// (an absolute http URL ending in "/"). Returns false when the user chose to
// download (the download address has then been opened in the browser), true
// in every other case: no text, the same or an older version, or No.
bool OfferUpdate(const std::optional<std::string>& published, const std::string& siteUrl = g_strSiteUrl);

// Both steps at once on the calling thread, against the site at `siteUrl`.
bool CheckForUpdate(const std::string& siteUrl = g_strSiteUrl);
