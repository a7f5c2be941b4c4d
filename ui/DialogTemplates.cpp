/*
 * Builds the control tables of the main dialog and the About box, once each, in dialog units,
 * along with the site address both of them show. The main dialog holds the replace group, the
 * append group and an advertisement panel that hosts a web browser control. Its two group boxes
 * take their rectangles from kReplaceGroupBox and kAppendGroupBox, which are the same rectangles
 * the dialog uses to tell which group a dropped file landed on.
 */
#include "ui/DialogTemplates.h"

#include "platform/CodePageText.h"
#include "platform/MessageBox.h"
#include "site/SiteGlobals.h"
#include "ui/MainIcon.h"
#include "ui/Resource.h"
#include "version/Version.h"
#include "web/WebBrowser2.h"

namespace {

// These are the style bits added to each control of a kind: edits scroll sideways and have a
// border, and every button and check box is a tab stop.
constexpr std::uint32_t kButton = WS_TABSTOP;
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kCheck = WS_TABSTOP;
// This is a modal popup frame with a caption and a system menu; the main dialog also adds
// WS_VISIBLE and WS_EX_APPWINDOW, and the About box adds neither.
constexpr std::uint32_t kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

} // namespace

std::string SiteAddressForDisplay()
{
    // g_strSiteUrl holds code-page bytes, which are converted to UTF-8 below. At most one trailing
    // '/' is dropped, so an address ending in "//" still shows one.
    std::string address = g_strSiteUrl;
    if (!address.empty() && address.back() == '/')
        address.pop_back();
    return platform::codePageToUtf8(address);
}

const DialogTemplate& MainDialogTemplate()
{
    using K = ControlKind;
    // The table is built on the first call and kept, so the site address is read only then and a
    // later change to g_strSiteUrl never reaches the button text.
    static const DialogTemplate t{
        IDD_MAIN_DIALOG, "文件内容替换工具", 347, 305, "宋体", 9, kDialog | WS_VISIBLE, WS_EX_APPWINDOW,
        {
            {K::DefPushButton, IDOK, "退出", 290, 284, 50, 14, kButton},
            {K::PushButton, IDC_FIND_REPLACE, "查找并替换", 185, 68, 98, 14, kButton},
            {K::Edit, IDC_REPLACE_FILE, "", 67, 23, 188, 14, kEdit},
            {K::Static, IDC_STATIC, "文件名:", 30, 26, 29, 8},
            {K::Edit, IDC_FIND_TEXT, "", 67, 45, 96, 14, kEdit},
            {K::Static, IDC_STATIC, "查找字符串:", 14, 47, 45, 8},
            {K::Edit, IDC_REPLACE_TEXT, "", 67, 67, 96, 14, kEdit},
            {K::Static, IDC_STATIC, "替换字符串:", 14, 71, 45, 8},
            {K::PushButton, IDC_BROWSE_REPLACE, "浏览", 260, 23, 50, 14, kButton},
            {K::AutoCheckBox, IDC_REPLACE_MATCHCASE, "&M匹配大小写", 185, 44, 60, 10, kCheck},
            {K::GroupBox, IDC_STATIC, "追加", kAppendGroupBox.left, kAppendGroupBox.top,
             kAppendGroupBox.right - kAppendGroupBox.left, kAppendGroupBox.bottom - kAppendGroupBox.top},
            {K::GroupBox, IDC_STATIC, "查找并替换", kReplaceGroupBox.left, kReplaceGroupBox.top,
             kReplaceGroupBox.right - kReplaceGroupBox.left, kReplaceGroupBox.bottom - kReplaceGroupBox.top},
            {K::PushButton, IDC_BROWSE_APPEND, "浏览", 276, 120, 50, 14, kButton},
            {K::Static, IDC_STATIC, "文件名:", 30, 122, 29, 8},
            {K::Edit, IDC_APPEND_FILE, "", 67, 120, 188, 14, kEdit},
            {K::Edit, IDC_APPEND_TEXT, "", 67, 140, 82, 14, kEdit},
            {K::Static, IDC_STATIC, "追加内容:", 22, 144, 37, 8},
            {K::AutoCheckBox, IDC_APPEND_MATCHCASE, "&M匹配大小写", 67, 159, 60, 10, kCheck},
            {K::PushButton, IDC_APPEND_BUTTON, "追加", 185, 159, 98, 14, kButton},
            {K::AutoCheckBox, IDC_APPEND_IFABSENT, "追加的内容在原文件中不存在时才追加", 157, 140, 161, 10, kCheck},
            {K::PushButton, IDC_VISIT_SITE, "访问作者网址：" + SiteAddressForDisplay(), 7, 284, 173, 14, kButton},
            {K::ActiveX, IDC_AD_BROWSER, "", 15, 203, 317, 62, WS_TABSTOP, kWebBrowserClsid},
            {K::GroupBox, IDC_STATIC, "该软件免费使用，请帮作者点击一下广告", 7, 188, 333, 88},
        },
    };
    return t;
}

const DialogTemplate& AboutBoxTemplate()
{
    using K = ControlKind;
    // Like the main table, this one is built once; its icon control points at the same shared
    // images that the main dialog's icon is loaded from.
    static const DialogTemplate t{
        IDD_ABOUTBOX, "关于 文件内容替换工具", 293, 107, "宋体", 9, kDialog, 0,
        {
            {K::Icon, IDC_STATIC, "", 11, 17, 20, 20, 0, {}, &MainFrameIcon()},
            {K::Static, IDC_STATIC, std::string("文件内容替换工具 Tarn 版本 ") + kTarnVersion, 40, 10, 174, 8},
            {K::DefPushButton, IDOK, "OK", 236, 7, 50, 14, WS_TABSTOP | WS_GROUP},
            {K::Static, IDC_STATIC, kMakerNotice, 40, 31, 138, 9},
            {K::Static, IDC_STATIC, "网址：" + SiteAddressForDisplay(), 40, 53, 117, 8},
            {K::Static, IDC_STATIC, std::string("电子邮箱：") + kMakerEmail, 40, 74, 109, 8},
        },
    };
    return t;
}
