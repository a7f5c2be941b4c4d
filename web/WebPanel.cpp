#include "web/WebPanel.h"

#include <utility>

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "web/PanelPage.h"

namespace {

QWebEngineUrlRequestInterceptor*& requestInterceptor()
{
    static QWebEngineUrlRequestInterceptor* interceptor = nullptr;
    return interceptor;
}

} // namespace

WebPanel::WebPanel(QWidget* parent, UrlOpener openUrl) : QWidget(parent), m_openUrl(std::move(openUrl))
{
    // White, as an empty browser page, until the engine paints.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WebPanel::~WebPanel()
{
    // The page (a child of the view) must go before the profile it belongs to.
    delete m_view;
    delete m_profile;
}

QWebEngineUrlRequestInterceptor* WebPanel::SetRequestInterceptor(QWebEngineUrlRequestInterceptor* interceptor)
{
    return std::exchange(requestInterceptor(), interceptor);
}

void WebPanel::setSilent(bool silent)
{
    m_silent = silent;
    if (m_page)
        m_page->setSilent(silent);
}

void WebPanel::navigate(const QString& url)
{
    const QUrl address(url, QUrl::TolerantMode);
    if (m_page) {
        m_page->load(address);
        return;
    }
    m_lazyStart.hold(address);
}

void WebPanel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    m_lazyStart.painted();
}

bool WebPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
        if (m_page)
            m_page->userActed();
        break;
    case QEvent::KeyPress: {
        // Keys that follow a link or press a button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (m_page && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
            m_page->userActed();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WebPanel::startEngine()
{
    // The view's drawing would otherwise leave compiled shaders in the user's cache folder.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    // Drawn in software, the view is no texture of the window, which keeps
    // its native window and surface; this must precede the first view.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // A profile without a storage name is off the record: cache, cookies and
    // local storage stay in memory.
    m_profile = new QWebEngineProfile(this);
    // A page that declares no character set is read as a browser on a
    // Chinese system reads it (the profile's setting is the one that counts).
    m_profile->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    if (QWebEngineUrlRequestInterceptor* interceptor = requestInterceptor())
        m_profile->setUrlRequestInterceptor(interceptor);

    m_view = new QWebEngineView(this);
    m_page = new PanelPage(m_profile, m_view, m_openUrl);
    m_page->setSilent(m_silent);
    m_view->setPage(m_page);
    m_view->setFocusPolicy(focusPolicy());
    // The engine's menu offers going back, reloading, saving the page and
    // viewing its source, none of which an advertisement needs; the dialog's
    // own menu does not belong over the page either.
    m_view->setContextMenuPolicy(Qt::PreventContextMenu);
    layout()->addWidget(m_view);
    setFocusProxy(m_view);
    // The engine draws and takes input in a child of the view, made and
    // remade as pages load: each one is watched as it comes.
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children())
        child->installEventFilter(this);

    m_page->load(m_lazyStart.take());
}
