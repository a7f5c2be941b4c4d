#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

// Time allowed for connecting to the vendor site.
inline constexpr std::chrono::milliseconds kUpdateConnectTimeout{3000};
// Bound on the whole fetch of the version file (connection, request and
// reading), so that a server that accepts and then stalls or trickles cannot
// hold up the start of the tool. Reaching it counts as any other failure.
inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{5000};

// The version text that the site at `siteUrl` (an absolute http URL ending in
// "/") publishes in its version file "kivver.txt", fetched with `userAgent`:
// the lines of the body of any answer, error answers too, joined without a
// separator, with every CR byte dropped and each line's LF removed; a NUL ends
// a line's text. A failure while the body is read ends the reading, and the
// lines joined before it are the text.
//
// Nothing when no session can be had, when a line holds "<" or ">" (a web
// page came back instead of a version), or when the text is empty or holds ">".
// Comparing the text with the tool's own version is left to the caller: the
// update check of the dialog (ui/UpdateOffer.h).
//
// Meant to run off the user-interface thread: a stop asked for through `stop`
// ends the fetch at once, with nothing.
std::optional<std::string> FetchPublishedVersion(const std::string& siteUrl, const std::string& userAgent,
                                                 std::stop_token stop = {});
