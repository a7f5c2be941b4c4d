/*
 * Tests the CDialog layer over Qt. Dialogs are built from DialogTemplate tables, shown with
 * DoModal and driven by ModalDriver, which acts on each modal window once it is up. TestDlg binds
 * its edit in DoDataExchange and routes four buttons through a message map; BoxDlg opens message
 * boxes; the DialogTest fixture catches message boxes through a hook instead of showing them. The
 * tests cover the parent a message box gets before and after the dialog shows, handler exceptions
 * reported as boxes while the dialog stays open, typed text reaching a handler as code-page bytes,
 * and the placing of a factory-made hosted control.
 */
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/AppName.h"
#include "platform/ControlFactory.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/MessageBox.h"
#include "tests/platform/ModalDriver.h"

namespace {

enum { IDC_INVALID = 2001, IDC_MEMORY = 2002, IDC_OTHER = 2003, IDC_READ = 2004, IDC_TEXT = 2005, IDC_PANEL = 2006 };
constexpr char kPanelClsid[] = "{0F0F0F0F-1111-2222-3333-444455556666}";

// Pixels of `v` dialog units of which `den` make `unit` pixels, halves rounded up.
int px(int v, int unit, int den)
{
    return (2 * v * unit + den) / (2 * den);
}

// Control entries read kind, id, text, x, y, width, height and style. The four push buttons match
// TestDlg's message map, and the edit is the one that DoDataExchange binds.
DialogTemplate buttonsTemplate()
{
    using K = ControlKind;
    return {3000, "test", 200, 100, "宋体", 9, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
            {
                {K::DefPushButton, IDOK, "OK", 140, 80, 50, 14, WS_TABSTOP},
                {K::PushButton, IDC_INVALID, "invalid", 10, 10, 50, 14, WS_TABSTOP},
                {K::PushButton, IDC_MEMORY, "memory", 70, 10, 50, 14, WS_TABSTOP},
                {K::PushButton, IDC_OTHER, "other", 130, 10, 50, 14, WS_TABSTOP},
                {K::PushButton, IDC_READ, "read", 10, 30, 50, 14, WS_TABSTOP},
                {K::Edit, IDC_TEXT, "", 70, 30, 100, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            }};
}

// Besides OK, the only control is an ActiveX one of class kPanelClsid; its 15, 203, 317, 62 are
// the figures that the hosting test checks against the made widget's geometry.
DialogTemplate panelTemplate()
{
    using K = ControlKind;
    return {3001, "panel", 347, 305, "宋体", 9, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
            {
                {K::DefPushButton, IDOK, "OK", 290, 284, 50, 14, WS_TABSTOP},
                {K::ActiveX, IDC_PANEL, "", 15, 203, 317, 62, WS_TABSTOP, kPanelClsid},
            }};
}

class TestDlg : public CDialog {
public:
    using CDialog::CDialog;

    // Stays false when the dialog ends before init because its hosted control could not be made.
    bool initRan = false;
    // Filled by OnRead with the edit's text as code-page bytes.
    std::string read;

protected:
    bool OnInitDialog() override
    {
        initRan = true;
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        // panelTemplate has no edit, so m_edit is bound only when the template holds IDC_TEXT.
        if (GetDlgItem(IDC_TEXT))
            DDX_Control(pDX, IDC_TEXT, m_edit);
    }
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnBnClicked(IDC_INVALID, &TestDlg::OnInvalid),
            OnBnClicked(IDC_MEMORY, &TestDlg::OnMemory),
            OnBnClicked(IDC_OTHER, &TestDlg::OnOther),
            OnBnClicked(IDC_READ, &TestDlg::OnRead),
        };
        // The map names CDialog's map as its base, so ids not listed here, such as IDOK, are
        // looked up there.
        static const MessageMap map{CDialog::GetThisMessageMap(), entries};
        return &map;
    }

private:
    // Each of these three handlers throws a different kind of exception; DialogTest expects each
    // kind to be reported by its own message box.
    void OnInvalid() { throw std::invalid_argument("pair"); }
    void OnMemory() { throw std::bad_alloc(); }
    void OnOther() { throw std::runtime_error("boom"); }
    void OnRead() { m_edit.GetWindowText(read); }

    CEdit m_edit;
};

// Shows a message box from OnInitDialog and from its button.
class BoxDlg : public CDialog {
public:
    using CDialog::CDialog;

protected:
    bool OnInitDialog() override
    {
        AfxMessageBox("start");
        return CDialog::OnInitDialog();
    }
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {OnBnClicked(IDC_READ, &BoxDlg::OnRead)};
        static const MessageMap map{CDialog::GetThisMessageMap(), entries};
        return &map;
    }

private:
    void OnRead() { AfxMessageBox("handler"); }
};

// The box opened in OnInitDialog has no parent because the dialog window is not up yet; the box
// opened by a button handler has the dialog window as parent. The three steps run in order: first
// box, dialog, second box.
TEST(DialogBoxes, BoxStandsAloneBeforeTheDialogShowsAndOnItAfterwards)
{
    const DialogTemplate t = buttonsTemplate();
    BoxDlg dlg(t);
    QWidget* dialogWindow = nullptr;
    ModalDriver driver;
    driver
        .then(ModalDriver::messageBox(), [&](QWidget* box) {
            EXPECT_EQ(box->parentWidget(), nullptr);
            QTest::keyClick(box, Qt::Key_Return);
        })
        .then(ModalDriver::modalTitled(QStringLiteral("test")), [&](QWidget* window) {
            dialogWindow = window;
            // click() runs OnRead at once, and its box opens a nested event loop in which the
            // third step answers it; EndDialog therefore runs only after that box has closed.
            static_cast<QPushButton*>(dlg.GetDlgItem(IDC_READ))->click();
            dlg.EndDialog(IDOK);
        })
        .then(ModalDriver::messageBox(), [&](QWidget* box) {
            EXPECT_EQ(box->parentWidget(), dialogWindow);
            QTest::keyClick(box, Qt::Key_Return);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(driver.done());
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetAppName("tarn");
        // Each AfxMessageBox during a test is recorded and answered IDOK without a window. The
        // previous hook is kept so that TearDown can put it back for later tests.
        m_previous = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHook(std::move(m_previous)); }

    std::vector<MessageBoxRequest> boxes;

private:
    MessageBoxHook m_previous;
};

// invalid_argument, bad_alloc and any other exception each give one MB_OK | MB_ICONSTOP box whose
// text begins as listed; for runtime_error the text carries what().
TEST_F(DialogTest, ExceptionFromAHandlerIsReportedAndTheDialogGoesOn)
{
    const struct {
        const char* name;
        int button;
        QString typed;
        std::string text; // the start of the message
        unsigned type;
    } cases[] = {
        {"invalid argument", IDC_INVALID, {}, "Encountered an improper argument.", MB_OK | MB_ICONSTOP},
        {"memory", IDC_MEMORY, {}, "Out of memory.", MB_OK | MB_ICONSTOP},
        {"anything else", IDC_OTHER, {}, "Unexpected error: boom", MB_OK | MB_ICONSTOP},
    };
    const DialogTemplate t = buttonsTemplate();
    TestDlg dlg(t);
    ModalDriver driver;
    driver.then(ModalDriver::modalTitled(QStringLiteral("test")), [&](QWidget* window) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            boxes.clear();
            static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_TEXT))->setText(c.typed);
            static_cast<QPushButton*>(dlg.GetDlgItem(c.button))->click();
            // Exactly one box per click, and the window is still visible, so the exception did not
            // end the dialog.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.substr(0, c.text.size()), c.text);
            EXPECT_EQ(boxes[0].type, c.type);
            EXPECT_TRUE(window->isVisible());
        }
        // After the three exceptions the OK button still ends the dialog, so DoModal returns IDOK.
        static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(driver.done());
}

TEST_F(DialogTest, TypedTextInTheCodePageReachesTheHandlerAsGbk)
{
    const DialogTemplate t = buttonsTemplate();
    TestDlg dlg(t);
    ModalDriver driver;
    driver.then(ModalDriver::modalTitled(QStringLiteral("test")), [&](QWidget*) {
        // 汉 and A are in code page 936, while 한 is not and takes its four-byte GB18030 form; since
        // no refusal occurs, no box is expected.
        static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_TEXT))->setText(QStringLiteral(u"汉A한"));
        static_cast<QPushButton*>(dlg.GetDlgItem(IDC_READ))->click();
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    // A character outside code page 936 takes its GB18030 form.
    EXPECT_EQ(dlg.read, "\xBA\xBA" "A\x83\x36\x84\x33");
    EXPECT_TRUE(boxes.empty());
}

// Each case registers a factory for kPanelClsid, runs the panel dialog, then restores the previous
// factory. With no factory, a null result or a throw, DoModal returns -1 before OnInitDialog and
// without a box; a working factory's widget becomes the IDC_PANEL control.
TEST_F(DialogTest, HostedControlIsPlacedOrTheDialogEndsBeforeItStarts)
{
    AfxEnableControlContainer();
    QWidget* made = nullptr;
    const struct {
        const char* name;
        ControlFactory factory;
        bool opens;
    } cases[] = {
        {"no factory", {}, false},
        {"factory fails", [](QWidget*) -> QWidget* { return nullptr; }, false},
        {"factory throws", [](QWidget*) -> QWidget* { throw std::runtime_error("no engine"); }, false},
        {"factory makes the control", [&](QWidget* parent) { return made = new QWidget(parent); }, true},
    };
    const DialogTemplate t = panelTemplate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        ControlFactory previous = RegisterControlFactory(kPanelClsid, c.factory);
        TestDlg dlg(t);
        ModalDriver driver;
        if (c.opens) {
            driver.then(ModalDriver::modalTitled(QStringLiteral("panel")), [&](QWidget*) {
                const BaseUnits u = dlg.GetBaseUnits();
                EXPECT_EQ(dlg.GetDlgItem(IDC_PANEL), made);
                // Each figure is converted on its own with the dialog's base units: with units 6
                // by 12, x = 15 gives (180 + 4) / 8 = 23 pixels and width 317 gives (3804 + 4) / 8
                // = 476.
                EXPECT_EQ(made->geometry(), QRect(px(15, u.cx, 4), px(203, u.cy, 8), px(317, u.cx, 4), px(62, u.cy, 8)));
                EXPECT_EQ(made->focusPolicy(), Qt::StrongFocus);
                // Escape pressed in the hosted control cancels the dialog, which is why DoModal
                // returns IDCANCEL in this case.
                QTest::keyClick(made, Qt::Key_Escape);
            });
        }
        EXPECT_EQ(dlg.DoModal(), c.opens ? IDCANCEL : -1);
        EXPECT_EQ(dlg.initRan, c.opens);
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(driver.done());
        // Putting the previous factory back keeps later cases and tests free of this case's
        // registration.
        RegisterControlFactory(kPanelClsid, std::move(previous));
    }
}

} // namespace
