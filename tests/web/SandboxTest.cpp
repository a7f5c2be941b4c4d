/*
 * Runs PrepareWebEngineSandbox over five cases combining root or not with a preset switch or none.
 * Each case checks the return value, the QTWEBENGINE_DISABLE_SANDBOX variable afterwards, and what
 * the function wrote to a temporary file. The variable's earlier state is saved first and restored
 * at the end, so later tests see the environment as it was.
 */
#include <cstdio>
#include <optional>
#include <string>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "web/WebEngineSandbox.h"

namespace {

constexpr char kSwitch[] = "QTWEBENGINE_DISABLE_SANDBOX";

std::string readAll(std::FILE* file)
{
    std::string text;
    // The function under test leaves the position after its own output, so reading must start
    // again from the beginning.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

TEST(WebEngineSandbox, TurnedOffOnlyForRootAndOnlyWhenNotSetAlready)
{
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet(kSwitch) ? std::optional(qgetenv(kSwitch)) : std::nullopt;
    const struct {
        const char* name;
        bool root;
        // An empty string counts as set: for root it stays empty and no message is written, so
        // presence, not value, decides.
        const char* preset; // null: not set
        bool expectedOff;
        const char* expectedValue; // null: not set
        bool message;
    } cases[] = {
        {"root", true, nullptr, true, "1", true},
        {"root, switch already set", true, "1", true, "1", false},
        {"root, switch set empty", true, "", true, "", false},
        {"other user", false, nullptr, false, nullptr, false},
        {"other user, switch set", false, "1", true, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets or clears the switch itself, so no case inherits the previous one's
        // environment.
        if (c.preset)
            qputenv(kSwitch, QByteArray(c.preset));
        else
            qunsetenv(kSwitch);
        std::FILE* messages = std::tmpfile();
        ASSERT_NE(messages, nullptr);

        EXPECT_EQ(PrepareWebEngineSandbox(c.root, messages), c.expectedOff);

        EXPECT_EQ(qEnvironmentVariableIsSet(kSwitch), c.expectedValue != nullptr);
        if (c.expectedValue) {
            EXPECT_EQ(qgetenv(kSwitch), QByteArray(c.expectedValue));
        }
        const std::string text = readAll(messages);
        std::fclose(messages);
        if (c.message) {
            EXPECT_NE(text.find("root"), std::string::npos) << text;
            EXPECT_NE(text.find("sandbox"), std::string::npos) << text;
            // The first newline must be the last character, so the message is exactly one line.
            EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
        } else {
            EXPECT_EQ(text, "");
        }
    }
    if (saved)
        qputenv(kSwitch, *saved);
    else
        qunsetenv(kSwitch);
}

} // namespace
