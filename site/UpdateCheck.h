#pragma once

#include <chrono>
#include <string>

// Time allowed for connecting to the vendor site.
inline constexpr std::chrono::milliseconds kUpdateConnectTimeout{3000};
// Bound on the whole fetch of the version file (connection, request and
// reading), so that a server that accepts and then stalls or trickles cannot
// hold up the start of the tool. Reaching it counts as any other failure.
inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{5000};

// Fetches the version file from the vendor site and, when its text differs
// from g_strVersion, offers to download the new version. Returns false when
// the user chose to download (the download address has then been opened in
// the browser), true in every other case, failures included.
bool CheckForUpdate();

// The same check against the site at `siteUrl` (an absolute http URL ending
// in "/"). CheckForUpdate() runs it with the built-in g_strSiteUrl; the tests
// run it against a server of their own.
bool CheckForUpdate(const std::string& siteUrl);
