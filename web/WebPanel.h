// WebPanel: the advertisement panel's browser control: a web view whose engine starts once it is needed.
#pragma once

#include <functional>

#include <QString>
#include <QUrl>
#include <QWidget>

#include "web/LazyStart.h"

class PanelPage;
class QPaintEvent;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

// The advertisement panel's browser control: a web view that loads the address
// it is told, and once silent shows no dialog of its own (see PanelPage).
//
// Starting the browser engine takes a noticeable moment, so the panel starts
// it only once it has been painted and has an address to load: the dialog
// comes up at once with a white panel, and a panel that is never told to
// navigate never starts the engine at all. Its profile is off the record:
// nothing of the pages is kept on disk. It draws in software, into the
// window that holds it: an engine view drawn with OpenGL would make Qt
// replace that window by one of another surface type when the engine starts
// (the window flickers and loses the focus), and an advertisement needs no
// OpenGL. A page without a declared character set is read as GBK.
class WebPanel : public QWidget {
    Q_OBJECT

public:
    // `openUrl` takes the web addresses that a page wants in a new window:
    // they belong in the user's browser.
    using UrlOpener = std::function<void(const QUrl& url)>;

    explicit WebPanel(QWidget* parent = nullptr, UrlOpener openUrl = {});
    ~WebPanel() override;

    Q_INVOKABLE void setSilent(bool silent);
    // Loads `url`; before the engine has started, the last address given waits for it.
    Q_INVOKABLE void navigate(const QString& url);

    // The view, or null while the engine has not started.
    QWebEngineView* view() const { return m_view; }

    // Test seam: every panel whose engine starts while it is set sends its
    // requests through `interceptor` (not owned), so that a test can keep them
    // on its own server. Returns the previous one.
    static QWebEngineUrlRequestInterceptor* SetRequestInterceptor(QWebEngineUrlRequestInterceptor* interceptor);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The user's clicks and keys in the view, which let a page open a window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startEngine();

    UrlOpener m_openUrl;
    bool m_silent = false;
    LazyStart<QUrl> m_lazyStart{this, [this] { startEngine(); }};
    QWebEngineProfile* m_profile = nullptr;
    PanelPage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
};
