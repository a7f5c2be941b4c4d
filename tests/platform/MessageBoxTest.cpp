/*
 * Tests AfxMessageBox. With no hook it shows a QMessageBox captioned with the app name, in plain
 * text, whose icon and buttons follow the MB_ flags, and it returns the id of the pressed button.
 * With a hook set, the hook gets the text, caption and flags and its answer comes back instead.
 */
#include <string>

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "platform/AppName.h"
#include "platform/MessageBox.h"
#include "tests/platform/ModalDriver.h"

namespace {

// One box case: press is the button clicked, answer the id that AfxMessageBox must then return,
// and shown the text the box must display.
struct BoxCase {
    const char* name;
    std::string text;
    // Type 0 calls the overload without a type, which is expected to give an OK button and a
    // warning icon.
    unsigned type; // 0: the default type
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int answer;
    QString shown;
};

TEST(MessageBox, RealBoxHasCaptionIconButtonsAndAnswers)
{
    AfxSetAppName("tarn");
    const BoxCase cases[] = {
        {"ok with exclamation", "Unable to open the file.", MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning, QMessageBox::Ok,
         QMessageBox::Ok, IDOK, QStringLiteral("Unable to open the file.")},
        {"default is ok with exclamation", "\xD7\xB7\xBC\xD3\xCD\xEA\xB3\xC9", 0, QMessageBox::Warning,
         QMessageBox::Ok, QMessageBox::Ok, IDOK, QStringLiteral(u"追加完成")},
        {"stop icon", "Encountered an improper argument.", MB_OK | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok, IDOK, QStringLiteral("Encountered an improper argument.")},
        {"yes", "2.1\n\n?", MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, IDYES, QStringLiteral("2.1\n\n?")},
        {"no, and markup shown as text", "<b>2.1</b>", MB_YESNO | MB_ICONQUESTION, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO, QStringLiteral("<b>2.1</b>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.then(ModalDriver::messageBox(), [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("tarn"));
            EXPECT_EQ(box->text(), c.shown);
            // Plain text makes markup such as <b> show as written rather than bold, as the last
            // case expects.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            box->button(c.press)->click();
        });
        EXPECT_EQ(c.type == 0 ? AfxMessageBox(c.text) : AfxMessageBox(c.text, c.type), c.answer);
        EXPECT_TRUE(driver.done());
    }
}

TEST(MessageBox, HookAnswersInsteadOfABox)
{
    AfxSetAppName("tarn");
    // The hook receives the text, the app-name caption and the flags exactly as passed.
    MessageBoxRequest seen{};
    MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest& r) {
        seen = r;
        return IDNO;
    });
    EXPECT_EQ(AfxMessageBox("x", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.text, "x");
    EXPECT_EQ(seen.caption, "tarn");
    EXPECT_EQ(seen.type, MB_YESNO | MB_ICONQUESTION);
    // Putting the previous hook back lets later tests show real boxes again.
    SetMessageBoxHook(std::move(previous));
}

} // namespace
