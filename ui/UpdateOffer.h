#pragma once

#include <string>

// The start-up update check: fetches the version text that the vendor site
// publishes (site/UpdateCheck.h) and, when it differs from g_strVersion,
// offers to download the new version. Returns false when the user chose to
// download (the download address has then been opened in the browser), true
// in every other case, failures included.
bool CheckForUpdate();

// The same check against the site at `siteUrl` (an absolute http URL ending
// in "/"). CheckForUpdate() runs it with the built-in g_strSiteUrl; the tests
// run it against a server of their own.
bool CheckForUpdate(const std::string& siteUrl);
