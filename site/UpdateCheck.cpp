#include "site/UpdateCheck.h"

#include <chrono>
#include <new>
#include <string_view>

#include "site/HttpError.h"
#include "site/HttpSession.h"
#include "textops/encoding/CodePage.h"
#include "textops/MbText.h"

namespace {

bool holdsMarkup(std::string_view text, const textops::CodePage& cp)
{
    return textops::find(text, "<", cp) >= 0 || textops::find(text, ">", cp) >= 0;
}

} // namespace

std::optional<std::string> FetchPublishedVersion(const std::string& siteUrl, const std::string& userAgent,
                                                 std::stop_token stop)
{
    const textops::CodePage& cp = textops::CodePage::gbk();
    const auto deadline = std::chrono::steady_clock::now() + kUpdateCheckTimeout;

    // Without a session there is nothing to check, and nothing worth telling the user.
    std::optional<HttpSession> session;
    try {
        session.emplace(userAgent);
    } catch (const HttpError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    // Any failure from here to the end of reading leaves the text joined so far
    // to be judged like a complete answer.
    std::string joined;
    try {
        session->setConnectTimeout(kUpdateConnectTimeout);
        session->setConnectAttempts(1);
        session->setTimeout(kUpdateCheckTimeout);
        session->setStopToken(stop);
        session->setMaxBodySize(kUpdateMaxVersionFile);
        session->openUrl(siteUrl + "kivver.txt");
        // Only a successful answer holds the version; an error page's text is none.
        const long status = session->statusCode();
        if (status < 200 || status > 299) {
            session->closeFile();
            return std::nullopt;
        }
        std::string line;
        while (session->readLine(line)) {
            if (std::chrono::steady_clock::now() > deadline) {
                session->closeFile();
                return std::nullopt;
            }
            // A NUL ends the line's text: the bytes after it are dropped.
            const std::string_view text = textops::asText(line);
            // A line with markup means a web page came back instead of a version.
            if (holdsMarkup(text, cp)) {
                session->closeFile();
                return std::nullopt;
            }
            joined.append(text);
        }
        session->closeFile();
    } catch (const HttpError&) {
    } catch (const std::bad_alloc&) {
    }

    // An answer too long for a version file is none, whatever came before;
    // so is one that took too long, or a check that was stopped.
    if (session->bodyTooLarge() || stop.stop_requested() || std::chrono::steady_clock::now() > deadline)
        return std::nullopt;
    // Joining shifts character boundaries: a ">" that its own line hid behind
    // a lead byte can stand alone in the joined text.
    if (joined.empty() || textops::find(joined, ">", cp) >= 0)
        return std::nullopt;
    return joined;
}
