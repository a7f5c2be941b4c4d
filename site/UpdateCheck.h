// FetchPublishedVersion(): the version the vendor site publishes, fetched within its time bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>

// Time allowed for connecting to the vendor site.
inline constexpr std::chrono::milliseconds kUpdateConnectTimeout{3000};
// Bound on the whole check (connection, request, reading and what is done
// with the answer), so that a server that accepts and then stalls, trickles
// or floods cannot hold it up. Reaching it ends the check with nothing.
inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{5000};
// Bound on the version file: a version text is a few bytes, and a longer
// answer is no version file. It ends the check with nothing.
inline constexpr std::size_t kUpdateMaxVersionFile = 4096;

// The version text that the site at `siteUrl` (an absolute http URL ending in
// "/") publishes in its version file "kivver.txt", fetched with `userAgent`:
// the lines of the body of a successful answer (2xx), joined without a
// separator, with every CR byte dropped and each line's LF removed; a NUL ends
// a line's text. A compressed answer is decoded first. A failure while the
// body is read ends the reading, and the lines joined before it are the text.
//
// Nothing when no session can be had, when the answer is no success (a 404
// or 503 whose body says "File not found" is no version), when its body is
// longer than kUpdateMaxVersionFile, when the whole check takes longer than
// kUpdateCheckTimeout, when a line holds "<" or ">" (a web page came back
// instead of a version), or when the text is empty or holds ">".
// Comparing the text with the tool's own version is left to the caller: the
// update check of the dialog (ui/UpdateOffer.h).
//
// Meant to run off the user-interface thread: a stop asked for through `stop`
// ends the fetch at once, with nothing.
std::optional<std::string> FetchPublishedVersion(const std::string& siteUrl, const std::string& userAgent,
                                                 std::stop_token stop = {});
