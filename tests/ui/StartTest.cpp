/*
 * Drives the main dialog's start-up through the fixture's runDialog and checks what start-up
 * leaves behind: the version global, how many update checks ran, the panel's recorded calls, the
 * system menu and the window icon. The update check answers with the fixture's published value,
 * and the real offer decides whether a prompt appears. The cases cover nothing published, a newer
 * version declined or accepted, a file given at start, a panel that cannot be created, and the
 * real browser control registered in place of the recording one.
 */
#include <QIcon>

#include "tests/platform/ModalDriver.h"

#include "site/SiteGlobals.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"
#include "web/WebBrowser2.h"

namespace {

// Published is left empty here, so no prompt is expected and the panel log holds exactly two
// entries, a silent switch and then a navigation to TARN_AD_URL, in that order.
TEST_F(TarnDlgTest, StartSetsMenuIconsVersionThenChecksAndStartsThePanel)
{
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        EXPECT_EQ(g_strVersion, "2.0");
        EXPECT_EQ(updateChecks, 1);
        EXPECT_EQ(panelLog, (QStringList{QStringLiteral("silent:true"), QStringLiteral("navigate:") + QStringLiteral(TARN_AD_URL)}));

        const CMenu* menu = dlg.GetSystemMenu(false);
        ASSERT_NE(menu, nullptr);
        const auto& items = menu->Items();
        ASSERT_GE(items.size(), 2u);
        // The About entry must be last and directly preceded by a separator, so the checks index
        // from the end rather than assuming a fixed menu length.
        EXPECT_EQ(items[items.size() - 2].flags, unsigned(MF_SEPARATOR));
        EXPECT_EQ(items.back().id, unsigned(IDM_ABOUTBOX));
        EXPECT_EQ(items.back().text, "&About Tarn...");

        const QList<QSize> sizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    });
    EXPECT_TRUE(boxes.empty());
}

// Accepting the offer opens the download address and leaves panelLog empty; Find on empty fields
// then reports not-found while the window stays up.
TEST_F(TarnDlgTest, AfterChoosingTheDownloadThePanelStaysBlankAndTheDialogWorks)
{
    published = "9.9";
    questionAnswer = IDYES;
    const std::intptr_t result = runDialog([&](CTarnDlg& dlg, QWidget* window) {
        EXPECT_EQ(g_strVersion, "2.0");
        EXPECT_TRUE(panelLog.isEmpty());
        click(dlg, IDC_FIND_REPLACE);
        EXPECT_TRUE(window->isVisible());
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Box equality ignores the busy flag, so only text and type are compared, in the order shown.
    EXPECT_EQ(boxes, (std::vector<Box>{{promptFor99(), MB_YESNO | MB_ICONQUESTION}, ok(expected::kNotFound)}));
    EXPECT_EQ(opened, std::vector<std::string>{g_strSiteUrl + "software/kiv.zip"});
}

TEST_F(TarnDlgTest, OnlyANewerVersionIsOffered)
{
    const struct {
        const char* name;
        std::optional<std::string> published;
        bool prompt;
    } cases[] = {
        {"nothing published", std::nullopt, false},
        {"the same version", "2.0", false},
        {"the same version written longer", "2.00", false},
        {"an older version", "1.0", false},
        {"a newer version", "9.9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        published = c.published;
        // The fixture is shared by every case in the loop, so the recorded boxes and panel calls
        // are reset before each run.
        boxes.clear();
        panelLog.clear();
        runDialog([](CTarnDlg&, QWidget*) {});
        EXPECT_EQ(boxes.size(), c.prompt ? 1u : 0u);
        // No declines the download: the panel starts all the same.
        EXPECT_EQ(panelLog.size(), 2);
    }
}

TEST_F(TarnDlgTest, TheCommandLineFileFillsBothFileFields)
{
    // The path goes through QFile::encodeName, so the fields must show the non-ASCII name decoded
    // back to the same text.
    const std::string file = path(QStringLiteral(u"命令行.txt"));
    CTarnDlg dlg;
    dlg.SetStartFile(file);
    ModalDriver driver;
    driver.then(ModalDriver::modalTitled(QStringLiteral(u"文件内容替换工具")), [&](QWidget*) {
        EXPECT_EQ(text(dlg, IDC_REPLACE_FILE), dir.filePath(QStringLiteral(u"命令行.txt")));
        EXPECT_EQ(text(dlg, IDC_APPEND_FILE), dir.filePath(QStringLiteral(u"命令行.txt")));
        EXPECT_EQ(text(dlg, IDC_FIND_TEXT), QString());
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(driver.done());
}

TEST_F(TarnDlgTest, PanelThatCannotBeCreatedEndsTheDialogBeforeItStarts)
{
    const struct {
        const char* name;
        ControlFactory factory;
    } cases[] = {
        {"no control registered", {}},
        {"control fails to start", [](QWidget*) -> QWidget* { return nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // RegisterControlFactory returns the factory it replaced; putting it back right after the
        // run gives the next case and TearDown the recording panel again.
        ControlFactory registered = RegisterControlFactory(kWebBrowserClsid, c.factory);
        // DoModal gives -1 and act must never run; runDialog accepts an unfinished driver when the
        // result is -1.
        EXPECT_EQ(runDialog([](CTarnDlg&, QWidget*) { ADD_FAILURE() << "the dialog opened"; }), -1);
        RegisterControlFactory(kWebBrowserClsid, std::move(registered));
        // Neither the update check nor the version set-up ran, so a failed panel ends start-up
        // before both.
        EXPECT_EQ(updateChecks, 0);
        EXPECT_EQ(g_strVersion, "");
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(TarnDlgTest, DefaultPanelIsABlankPlace)
{
    // TearDown re-registers the factory saved in SetUp, which undoes this registration.
    CWebBrowser2::RegisterControl();
    // Not told to navigate: the real panel must not reach out for the built-in site.
    published = "9.9";
    questionAnswer = IDYES;
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        QWidget* panel = item(dlg, IDC_AD_BROWSER);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
    });
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
