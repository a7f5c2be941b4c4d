// The engine's panel on its own, driven through CWebBrowser2, with pages from
// the test's server.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/ControlFactory.h"
#include "platform/Shell.h"
#include "tests/site/ClosedPort.h"
#include "tests/site/TestHttpServer.h"
#include "tests/web/DialogCatcher.h"
#include "tests/web/LocalOnlyInterceptor.h"
#include "tests/web/WebTestSupport.h"
#include "web/WebBrowser2.h"
#include "web/WebPanel.h"

namespace {

const QColor kBlockColour(0x1e, 0x90, 0xff);
constexpr int kBlockWidth = 200;
constexpr int kBlockHeight = 60;

class WebPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousInterceptor = WebPanel::SetRequestInterceptor(&interceptor);

        window.resize(420, 140);
        panel = new WebPanel(&window, [this](const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded).toStdString()); });
        panel->setGeometry(0, 0, 420, 140);
        browser.Attach(panel);
        window.show();
    }

    void TearDown() override
    {
        browser.Detach();
        WebPanel::SetRequestInterceptor(m_previousInterceptor);
    }

    // The address of `path` ("/x.html") on the server.
    std::string url(const std::string& path) const { return server.baseUrl() + path.substr(path.front() == '/' ? 1 : 0); }

    QWebEnginePage* page() const { return panel->view() ? panel->view()->page() : nullptr; }

    QString title() const { return page() ? page()->title() : QString(); }

    // Serves `html` at `path`, navigates there and waits until the page has
    // set `title` and its block shows: then it takes clicks.
    void show(const std::string& path, const QString& html, const QString& readyTitle)
    {
        server.route(path, TestHttpServer::Route(html.toStdString()));
        browser.Navigate(url(path));
        ASSERT_TRUE(waitUntil([&] { return title() == readyTitle; })) << "title: " << title().toStdString();
        ASSERT_TRUE(waitUntil([&] { return pixelsOf(panel, kBlockColour) > 0; })) << "the page never showed";
    }

    // A click at the middle of the page's block.
    void clickBlock() const
    {
        QWidget* target = panel->view()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(kBlockWidth / 2, kBlockHeight / 2));
    }

    TestHttpServer server;
    // No built-in site here: every request outside 127.0.0.1 is blocked.
    LocalOnlyInterceptor interceptor{QUrl()};
    std::vector<std::string> opened;
    QWidget window;
    WebPanel* panel = nullptr;
    CWebBrowser2 browser;

private:
    QWebEngineUrlRequestInterceptor* m_previousInterceptor = nullptr;
};

TEST_F(WebPanelTest, ShowsTheServedPage)
{
    browser.put_Silent(true);
    show("/ad.html", pageWithBlock(QStringLiteral("ad"), kBlockColour, kBlockWidth, kBlockHeight), QStringLiteral("ad"));
    EXPECT_TRUE(server.saw("/ad.html"));
    // The whole block is drawn, not some stray pixels of its colour.
    EXPECT_GE(pixelsOf(panel, kBlockColour), kBlockWidth * kBlockHeight * 9 / 10);
    EXPECT_TRUE(interceptor.blocked().isEmpty());
}

TEST_F(WebPanelTest, StartsTheEngineOnlyWhenItHasAnAddress)
{
    // Shown without an address, the panel stays a white place.
    settle(200);
    EXPECT_EQ(panel->view(), nullptr);

    // Told to navigate, it returns at once and starts from the event loop.
    browser.Navigate(url("/ad.html"));
    EXPECT_EQ(panel->view(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return server.saw("/ad.html"); }));
}

TEST_F(WebPanelTest, SilentPageShowsNoDialogOfItsOwn)
{
    const QString script = QStringLiteral(
        "<script>var r = [];"
        "r.push(String(confirm('confirm?'))); r.push(String(prompt('prompt?', 'default'))); alert('alert');"
        "document.title = location.pathname + ':' + r.join(',');</script>");
    const struct {
        const char* name;
        bool silent;
        TestHttpServer::Route route;
        QString title; // set by the page once it has run on ("%1": its path)
        int dialogs;
    } cases[] = {
        {"script dialogs", true, {pageWithBlock("start", kBlockColour, 10, 10, script).toStdString()}, "%1:false,null", 0},
        // Without silence the same page does show them: the catcher sees dialogs.
        {"script dialogs, not silent", false, {pageWithBlock("start", kBlockColour, 10, 10, script).toStdString()}, "%1:false,null", 3},
        {"HTTP authentication", true,
         {"<title>denied</title>", "text/html", "401 Unauthorized", {"WWW-Authenticate: Basic realm=\"ads\""}}, "denied", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogCatcher catcher;
        browser.put_Silent(c.silent);
        const std::string path = "/" + std::to_string(&c - cases) + ".html";
        server.route(path, c.route);
        browser.Navigate(url(path));
        const QString expectedTitle = c.title.contains(QLatin1String("%1")) ? c.title.arg(QString::fromStdString(path)) : c.title;
        EXPECT_TRUE(waitUntil([&] { return title() == expectedTitle; })) << "title: " << title().toStdString();
        EXPECT_EQ(catcher.caught().size(), c.dialogs) << catcher.caught().join(QStringLiteral(", ")).toStdString();
        // Asked once, and given up at once: no retries with empty credentials.
        const auto requests = server.requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.path == path; }), 1);
    }
}

TEST_F(WebPanelTest, SilentPageChoosesNoFile)
{
    const QString input = QStringLiteral(
        "<input type=\"file\" onclick=\"document.title='clicked'\" "
        "style=\"position:absolute;left:0;top:0;width:%1px;height:%2px;opacity:0.01\">")
                              .arg(kBlockWidth)
                              .arg(kBlockHeight);
    // The case with a real file dialog comes last: after it the engine takes no
    // more synthetic clicks in this panel.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        browser.put_Silent(silent);
        DialogCatcher catcher;
        show(silent ? "/silent.html" : "/loud.html", pageWithBlock("ready", kBlockColour, kBlockWidth, kBlockHeight, input),
             QStringLiteral("ready"));
        clickBlock();
        ASSERT_TRUE(waitUntil([&] { return title() == QLatin1String("clicked"); }));
        if (silent) {
            settle(1000);
            EXPECT_TRUE(catcher.caught().isEmpty()) << catcher.caught().join(QStringLiteral(", ")).toStdString();
        } else {
            // The click does reach the file chooser: without silence it shows.
            EXPECT_TRUE(waitUntil([&] { return !catcher.caught().isEmpty(); }));
        }
    }
    // Qt's own file dialog keeps its state in the home folder; the panel,
    // always silent in the program, never shows it.
    QFile::remove(QDir(testHome()).filePath(QStringLiteral(".config/QtProject.conf")));
    QDir(testHome()).rmdir(QStringLiteral(".config"));
}

TEST_F(WebPanelTest, LeavingAPageAsksNothing)
{
    // The handler asks for the leave-page question; the click gives the page
    // the user gesture that the engine wants before it asks.
    const QString extra = QStringLiteral(
        "<a href=\"/next.html\" style=\"position:absolute;left:0;top:0;width:%1px;height:%2px\"></a>"
        "<script>addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'stay'; });</script>")
                              .arg(kBlockWidth)
                              .arg(kBlockHeight);
    server.route("/next.html", TestHttpServer::Route("<title>next</title>"));
    browser.put_Silent(true);
    DialogCatcher catcher;
    show("/first.html", pageWithBlock("first", kBlockColour, kBlockWidth, kBlockHeight, extra), QStringLiteral("first"));
    clickBlock();
    EXPECT_TRUE(waitUntil([&] { return title() == QLatin1String("next"); })) << "title: " << title().toStdString();
    EXPECT_TRUE(catcher.caught().isEmpty()) << catcher.caught().join(QStringLiteral(", ")).toStdString();
}

TEST_F(WebPanelTest, AClickedNewWindowGoesToTheUsersBrowser)
{
    const QString link = QStringLiteral(
        "<a id=\"link\" href=\"/target.html\" target=\"_blank\" "
        "style=\"position:absolute;left:0;top:0;width:%1px;height:%2px\"></a>")
                             .arg(kBlockWidth)
                             .arg(kBlockHeight);
    enum class Act { Click, Script };
    const struct {
        const char* name;
        Act act;
        const char* script;
        bool handedOver;
    } cases[] = {
        {"link clicked", Act::Click, nullptr, true},
        // Without the user's click, a page opens nothing.
        {"link clicked by script", Act::Script, "document.getElementById('link').click()", false},
        {"window.open", Act::Script, "window.open('/target.html')", false},
        {"not a web address", Act::Script, "window.open('data:text/html,ad')", false},
    };
    browser.put_Silent(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        const std::string path = "/" + std::to_string(&c - cases) + ".html";
        show(path, pageWithBlock("ready", kBlockColour, kBlockWidth, kBlockHeight, link), QStringLiteral("ready"));
        if (c.act == Act::Click)
            clickBlock();
        else
            page()->runJavaScript(QString::fromLatin1(c.script));
        if (c.handedOver) {
            EXPECT_TRUE(waitUntil([&] { return !opened.empty(); }));
        }
        settle(300);
        EXPECT_EQ(opened, c.handedOver ? std::vector<std::string>{url("/target.html")} : std::vector<std::string>{});
        // Nothing of it loads, neither in the panel nor anywhere else.
        EXPECT_FALSE(server.saw("/target.html"));
        EXPECT_EQ(page()->url().toString().toStdString(), url(path));
    }
}

TEST_F(WebPanelTest, APageOpensNoWindowOfItsOwnAndOneAtMostForEachClick)
{
    // Every 50 ms the page asks for a window; each click asks for three more.
    const QString script = QStringLiteral(
        "<script>var n = 0;"
        "setInterval(function () { window.open('/timer' + (n++) + '.html'); }, 50);"
        "document.addEventListener('click', function () {"
        "  for (var i = 0; i < 3; ++i) window.open('/click' + (n++) + '.html'); });</script>");
    browser.put_Silent(true);
    show("/busy.html", pageWithBlock("ready", kBlockColour, kBlockWidth, kBlockHeight, script), QStringLiteral("ready"));
    settle(1000);
    EXPECT_TRUE(opened.empty()) << opened.size() << " windows without a click";

    clickBlock();
    EXPECT_TRUE(waitUntil([&] { return !opened.empty(); }));
    settle(1000);
    EXPECT_EQ(opened.size(), 1u);
    clickBlock();
    EXPECT_TRUE(waitUntil([&] { return opened.size() >= 2; }));
    settle(1000);
    ASSERT_EQ(opened.size(), 2u);
    for (const std::string& address : opened)
        EXPECT_NE(address.find("/click"), std::string::npos) << address;
}

TEST_F(WebPanelTest, LocalFilesAreNeverLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile local(dir.filePath(QStringLiteral("local.html")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    ASSERT_GT(local.write("<title>local</title>"), 0);
    local.close();
    const std::string fileUrl = QUrl::fromLocalFile(local.fileName()).toString().toStdString();

    browser.put_Silent(true);
    show("/ad.html", pageWithBlock("ad", kBlockColour, 10, 10), QStringLiteral("ad"));
    for (const std::string& address : {fileUrl, "view-source:" + fileUrl}) {
        SCOPED_TRACE(address);
        QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
        browser.Navigate(address);
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_FALSE(finished.front().front().toBool());
        EXPECT_EQ(title(), QStringLiteral("ad"));
    }
}

TEST_F(WebPanelTest, APageThatCannotBeLoadedLeavesThePanelBlank)
{
    ClosedPort closed;
    browser.put_Silent(true);
    browser.Navigate(closed.baseUrl() + "adforsoftware.asp");
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.front().front().toBool());
    settle(300);
    // No error page of the engine's own: no text, and nothing drawn but white.
    QString text = QStringLiteral("pending");
    page()->toPlainText([&](const QString& t) { text = t; });
    ASSERT_TRUE(waitUntil([&] { return text != QLatin1String("pending"); }));
    EXPECT_EQ(text.trimmed(), QString());
    EXPECT_EQ(pixelsOf(panel, Qt::white), panel->width() * panel->height());
}

TEST_F(WebPanelTest, APageWithoutACharacterSetIsReadAsGbk)
{
    // <title>广告</title> and a line of Chinese text in GBK bytes, served
    // without a character set.
    std::string gbkText;
    for (int i = 0; i < 20; ++i)
        gbkText += "\xCE\xC4\xBC\xFE\xC4\xDA\xC8\xDD\xCC\xE6\xBB\xBB\xB9\xA4\xBE\xDF"; // 文件内容替换工具
    const std::string gbkPage = "<html><head><title>\xB9\xE3\xB8\xE6</title></head><body><p>" + gbkText + "</p></body></html>";
    const struct {
        const char* name;
        std::string contentType;
        std::string body;
        QString title;
    } cases[] = {
        {"no character set anywhere", "text/html", gbkPage, QStringLiteral(u"广告")},
        {"no character set, few characters", "text/html", "<title>\xB9\xE3\xB8\xE6</title>x", QStringLiteral(u"广告")},
        {"a declared character set holds", "text/html; charset=utf-8", "<title>\xE5\xB9\xBF\xE5\x91\x8A</title>", QStringLiteral(u"广告")},
    };
    browser.put_Silent(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/" + std::to_string(&c - cases) + ".html";
        server.route(path, TestHttpServer::Route(c.body, c.contentType));
        browser.Navigate(url(path));
        EXPECT_TRUE(waitUntil([&] { return title() == c.title; })) << "title: " << title().toStdString();
    }
}

TEST_F(WebPanelTest, RightClickShowsNoMenu)
{
    // A context menu that reached the panel's window would be offered there.
    struct Watch : QObject {
        int menus = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            menus += event->type() == QEvent::ContextMenu ? 1 : 0;
            return false;
        }
    } watch;
    window.installEventFilter(&watch);
    browser.put_Silent(true);
    show("/ad.html", pageWithBlock("ad", kBlockColour, kBlockWidth, kBlockHeight), QStringLiteral("ad"));
    QWidget* target = panel->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPoint at(kBlockWidth / 2, kBlockHeight / 2);
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &event);
    QTest::mouseRelease(target, Qt::RightButton, {}, at);
    settle(500);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(watch.menus, 0);
    window.removeEventFilter(&watch);
}

TEST_F(WebPanelTest, WritesNothingInTheUsersHome)
{
    browser.put_Silent(true);
    show("/ad.html", pageWithBlock("ad", kBlockColour, 10, 10, QStringLiteral("<script>localStorage.x = 1; document.cookie = 'a=b';</script>")),
         QStringLiteral("ad"));
    const QStringList entries = QDir(testHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(entries.isEmpty()) << entries.join(QStringLiteral(", ")).toStdString();
}

} // namespace
