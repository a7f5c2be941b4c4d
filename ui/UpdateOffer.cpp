#include "ui/UpdateOffer.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/AppName.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "site/SiteGlobals.h"
#include "site/UpdateCheck.h"
#include "textops/encoding/CodePage.h"
#include "textops/MbText.h"
#include "ui/VersionComparison.h"

namespace {

// The prompt in code-page 936 bytes. It names the built-in site address, which
// the check then replaces by the address it ran against.
std::string promptTemplate()
{
    return "\xB5\xB1\xC7\xB0\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE" // 当前软件版本
           " OLDVER ,\n\n"
           "\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE\xB7\xA2\xCF\xD6\xD0\xC2\xB0\xE6\xB1\xBE" // 官方网站发现新版本
           " NEWVER \n\n"
           "\xC7\xEB\xB7\xC3\xCE\xCA\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE" // 请访问官方网站
           " " + g_strSiteUrl + " "
           "\xCF\xC2\xD4\xD8\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA1\xA3" // 下载最新版本。
           "\n\n\n"
           "\xD2\xAA\xC1\xA2\xBC\xB4\xCF\xC2\xD4\xD8\xD0\xC2\xB0\xE6\xB1\xBE\xC2\xF0\xA3\xBF"; // 要立即下载新版本吗？
}

// Replaces every occurrence of `from` that starts on a character boundary, from
// left to right; the search goes on after the inserted text, so the inserted
// text is never searched itself.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to,
                       const textops::CodePage& cp)
{
    std::string result;
    std::size_t pos = 0;
    for (;;) {
        const std::ptrdiff_t found = from.empty() ? -1 : textops::find(text.substr(pos), from, cp);
        if (found < 0)
            break;
        result.append(text.substr(pos, static_cast<std::size_t>(found)));
        result.append(to);
        pos += static_cast<std::size_t>(found) + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

} // namespace

bool CheckForUpdate(const std::string& siteUrl)
{
    return OfferUpdate(FetchPublishedVersion(siteUrl, AfxGetAppName()), siteUrl);
}

bool OfferUpdate(const std::optional<std::string>& published, const std::string& siteUrl)
{
    const textops::CodePage& cp = textops::CodePage::gbk();

    // Only a newer version is offered: an older one is no update.
    if (!published || !IsNewerVersion(*published, g_strVersion))
        return true;

    std::string prompt = replaceAll(promptTemplate(), "OLDVER", g_strVersion, cp);
    prompt = replaceAll(prompt, "NEWVER", *published, cp);
    prompt = replaceAll(prompt, g_strSiteUrl, siteUrl, cp);
    if (AfxMessageBox(prompt, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;

    ShellOpenUrl(siteUrl + "software/kiv.zip");
    return false;
}
