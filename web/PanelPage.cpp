#include "web/PanelPage.h"

#include <utility>

#include <QAuthenticator>
#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>


namespace {

// Only web addresses go to the user's browser: a page must not get the desktop
// to open a local file or some other program through the URL opener.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// How long a click of the user's lets the page open a window: as long as the
// engine itself counts a click as the user's.
constexpr qint64 kWindowAfterActionMs = 5000;

// The engine asks its leave-page question through javaScriptConfirm, with this
// text of its own.
QString leavePageQuestion()
{
    return QCoreApplication::translate("QWebEnginePage",
                                       "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace

PanelPage::PanelPage(QWebEngineProfile* profile, QObject* parent, UrlOpener openUrl) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page that loads must not take the keyboard focus from the dialog's buttons.
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // A page that cannot be loaded leaves the panel blank, not showing the
    // engine's own (English) error page.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A script may open a window only in answer to the user's click.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    // The request for a new window is answered here; createWindow() gives the
    // engine no page for it, so nothing of it loads in the panel.
    // A window asked for without the user's click is not opened, and a click
    // opens one window at most, however many the page asks for.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this, openUrl = std::move(openUrl)](QWebEngineNewWindowRequest& request) {
        const bool answersAClick = m_windowAllowed && m_sinceAction.elapsed() <= kWindowAfterActionMs;
        if (!request.isUserInitiated() || !answersAClick)
            return;
        m_windowAllowed = false;
        const QUrl url = request.requestedUrl();
        if (isWebAddress(url) && openUrl)
            openUrl(url);
    });
    // A null authenticator cancels the request. One merely left without a user
    // name is not null: the engine would send empty credentials, again and again.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError answer = error;
        answer.rejectCertificate();
    });
}

void PanelPage::userActed()
{
    m_windowAllowed = true;
    m_sinceAction.start();
}

QWebEnginePage* PanelPage::createWindow(WebWindowType)
{
    return nullptr;
}

QStringList PanelPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes)
{
    if (m_silent)
        return {};
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

void PanelPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (!m_silent)
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool PanelPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    if (!m_silent)
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    // Without the question the page is left, as in a browser that never asks;
    // any other confirmation is declined.
    return msg == leavePageQuestion();
}

bool PanelPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result)
{
    if (!m_silent)
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    return false;
}

bool PanelPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The panel shows pages of the web, never files of this computer (a
    // view-source: address arrives here as the file: address it shows).
    if (url.isLocalFile())
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
