// PanelPage: the page of the advertisement panel, which once silent shows no dialog of its own.
#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

// The page of the advertisement panel. Once silent it shows no dialog of its
// own: script alerts, confirmations and prompts, leave-page questions and file
// choosers are answered as if dismissed at once. Whether silent or not, it
// sends a page's request for a new window to the user's browser, but only one
// for each click of the user's (a page's script alone opens none), gives up on
// HTTP and proxy authentication and on certificate errors without asking, and
// never loads a local file. A page that cannot be loaded leaves it blank.
class PanelPage : public QWebEnginePage {
    Q_OBJECT

public:
    // Opens a web address in the user's browser.
    using UrlOpener = std::function<void(const QUrl& url)>;

    PanelPage(QWebEngineProfile* profile, QObject* parent, UrlOpener openUrl);

    void setSilent(bool silent) { m_silent = silent; }

    // The user clicked in the page, or pressed a key there: the page may
    // open one window for it, within a few seconds.
    void userActed();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool m_silent = false;
    // Whether a user's action may still open a window, and when it came.
    bool m_windowAllowed = false;
    QElapsedTimer m_sinceAction;
};
