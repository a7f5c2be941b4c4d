/*
 * Table-driven tests that run CTarnDlg through the fixture's runDialog and check what its handlers
 * report and leave on disk. Each case removes the target file and, if it has starting bytes,
 * writes them. It then fills either the find-and-replace group or the append group, sets that
 * group's check boxes and clicks the case's button. Afterwards the recorded message boxes and the
 * file's final bytes are compared. Shorter tests cover a large replacement count, the busy flag on
 * each box, the browse buttons, opening a folder path and the site button. These rely on the
 * fixture's boxes, fileAnswer, fileDialogs and opened lists.
 */
#include <optional>
#include <string>
#include <vector>

#include "textops/Messages.h"
#include "site/SiteGlobals.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"

namespace {

// One row of the table: the file, its starting bytes, the button to click, the texts and check
// boxes to set, the boxes expected in order, and the bytes expected afterwards.
struct HandlerCase {
    const char* name;
    QString fileName;
    std::optional<std::string> before; // no file when empty
    // Either IDC_FIND_REPLACE or IDC_APPEND_BUTTON; anything else counts as append, because the
    // loop only tests for IDC_FIND_REPLACE.
    int button;
    QString first;  // search text, or the content to append
    QString second; // replacement text
    // Ticks the match-case box of whichever group the button selects.
    bool matchCase;
    // Read only for append rows; the replace branch never ticks IDC_APPEND_IFABSENT.
    bool ifAbsent;
    std::vector<Box> boxes;
    // Compared with readFile's result, so the missing-file replace row, whose file is never
    // created, expects std::nullopt here.
    std::optional<std::string> after;
};

// Built directly instead of through ok(), with MB_OK and a stop icon, for rows whose bytes hold a
// pair that is no character.
const Box kImproper{expected::kImproperArgument, MB_OK | MB_ICONSTOP};

TEST_F(TarnDlgTest, HandlersRunTheEngineAndReportTheOutcome)
{
    // The same name in every row, so each row's std::remove clears what the previous row left.
    const QString file = QStringLiteral("t.txt");
    // Worked examples: "Hello HELLO" with case ignored becomes "Bye Bye" and reports "2", while
    // matching case leaves it untouched with kNotFound. Appending "new" to a file ending in CRLF
    // adds an empty CRLF line and then "new\r\n". In the UTF-8 file "中文\n" the new line follows
    // directly with "\n". A missing file with only-when-absent ticked gives an unable-to-open box,
    // then appends and creates "new\n".
    const HandlerCase cases[] = {
        {"replace ignoring case", file, "Hello HELLO\r\nx\r\n", IDC_FIND_REPLACE, QStringLiteral("hello"), QStringLiteral("Bye"), false, false,
         {ok(expected::replaced("2"))}, "Bye Bye\r\nx\r\n"},
        {"replace matching case finds nothing", file, "Hello HELLO\r\nx\r\n", IDC_FIND_REPLACE, QStringLiteral("hello"), QStringLiteral("Bye"), true, false,
         {ok(expected::kNotFound)}, "Hello HELLO\r\nx\r\n"},
        {"Chinese texts in a file with a Chinese name", QStringLiteral(u"文件.txt"), "\xBA\xBA\xD7\xD6 A\r\n", IDC_FIND_REPLACE,
         QStringLiteral(u"字"), QStringLiteral(u"文"), false, false, {ok(expected::replaced("1"))}, "\xBA\xBA\xCE\xC4 A\r\n"},
        {"empty search text", file, "abc\r\n", IDC_FIND_REPLACE, {}, QStringLiteral("x"), false, false,
         {ok(expected::kNotFound)}, "abc\r\n"},
        {"missing file", file, std::nullopt, IDC_FIND_REPLACE, QStringLiteral("a"), QStringLiteral("b"), false, false,
         {ok(expected::kUnableToOpen), ok(expected::kNotFound)}, std::nullopt},
        // A failure that the tool tells in a box of its own has no second box.
        {"UTF-16 file of an odd length", file, std::string("\xFF\xFE" "a\0\r", 5), IDC_FIND_REPLACE, QStringLiteral("a"), QStringLiteral("b"), false, false,
         {ok(textops::messages::kUtf16Malformed)}, std::string("\xFF\xFE" "a\0\r", 5)},
        // A UTF-16 file is edited in UTF-16, its mark and line ends kept.
        {"UTF-16 file", file, std::string("\xFF\xFE" "a\0\r\0\n\0", 8), IDC_FIND_REPLACE, QStringLiteral("A"), QStringLiteral(u"文"), false, false,
         {ok(expected::replaced("1"))}, std::string("\xFF\xFE" "\x87\x65\r\0\n\0", 8)},
        {"a replacement that holds its search text, in one pass", file, "abc\r\n", IDC_FIND_REPLACE, QStringLiteral("abc"), QStringLiteral("ABC"), false, false,
         {ok(expected::replaced("1"))}, "ABC\r\n"},
        {"a replacement that never ends: its box alone", file, "aaba\r\n", IDC_FIND_REPLACE, QStringLiteral("aba"), QStringLiteral("baab"), true, false,
         {ok(textops::messages::kNeverEnds)}, "aaba\r\n"},
        {"append to a UTF-16 file", file, std::string("\xFF\xFE" "a\0\r\0\n\0", 8), IDC_APPEND_BUTTON, QStringLiteral(u"文"), {}, false, true,
         {ok(expected::kAppended)}, std::string("\xFF\xFE" "a\0\r\0\n\0\x87\x65\r\0\n\0", 14)},
        {"append to a UTF-16 file that holds the line", file, std::string("\xFE\xFF\0a\0\r\0\n", 8), IDC_APPEND_BUTTON, QStringLiteral("A"), {}, false, true,
         {ok(expected::kNotAppended)}, std::string("\xFE\xFF\0a\0\r\0\n", 8)},
        {"pair that is no character, case ignored", file, "\x81\x20x\r\n", IDC_FIND_REPLACE, QStringLiteral("X"), QStringLiteral("y"), false, false,
         {kImproper}, "\x81\x20x\r\n"},
        // A character outside code page 936 takes its GB18030 form in such a file.
        {"search text outside the code page", file, "abc\r\n", IDC_FIND_REPLACE, QStringLiteral(u"한"), QStringLiteral("x"), false, false,
         {ok(expected::kNotFound)}, "abc\r\n"},
        {"replacement outside the code page", file, "abc \xD6\xD0\r\n", IDC_FIND_REPLACE, QStringLiteral("b"), QStringLiteral(u"x한"), false, false,
         {ok(expected::replaced("1"))}, "ax\x83\x36\x84\x33" "c \xD6\xD0\r\n"},
        // A file of ASCII bytes only takes the locale's character set (UTF-8 here).
        {"ASCII file in a UTF-8 locale", file, "title: TITLE\n", IDC_FIND_REPLACE, QStringLiteral("TITLE"), QStringLiteral(u"中文标题"), true, false,
         {ok(expected::replaced("1"))}, "title: 中文标题\n"},
        // A UTF-8 file is searched and written in UTF-8, with its own line ends.
        {"UTF-8 file", file, "中文Abc\n价格\n", IDC_FIND_REPLACE, QStringLiteral(u"价格"), QStringLiteral(u"成本"), false, false,
         {ok(expected::replaced("1"))}, "中文Abc\n成本\n"},
        {"UTF-8 file, case ignored", file, "中文Abc\n", IDC_FIND_REPLACE, QStringLiteral(u"abc"), QStringLiteral(u"Ä"), false, false,
         {ok(expected::replaced("1"))}, "中文Ä\n"},
        {"append", file, "\xD6\xD0\r\n", IDC_APPEND_BUTTON, QStringLiteral("new"), {}, false, false,
         {ok(expected::kAppended)}, "\xD6\xD0\r\n\r\nnew\r\n"},
        {"append Chinese content", file, "\xD6\xD0\r\n", IDC_APPEND_BUTTON, QStringLiteral(u"汉字"), {}, false, false,
         {ok(expected::kAppended)}, "\xD6\xD0\r\n\r\n\xBA\xBA\xD7\xD6\r\n"},
        {"append to an ASCII file in a UTF-8 locale", file, "x\r\n", IDC_APPEND_BUTTON, QStringLiteral(u"汉字"), {}, false, false,
         {ok(expected::kAppended)}, "x\r\n汉字\r\n"},
        {"present line, case ignored", file, "x\r\nabc\r\n", IDC_APPEND_BUTTON, QStringLiteral("ABC"), {}, false, true,
         {ok(expected::kNotAppended)}, "x\r\nabc\r\n"},
        {"present line in another case, case matched", file, "x\r\nabc\r\n", IDC_APPEND_BUTTON, QStringLiteral("ABC"), {}, true, true,
         {ok(expected::kAppended)}, "x\r\nabc\r\nABC\r\n"},
        {"missing file, only when absent", file, std::nullopt, IDC_APPEND_BUTTON, QStringLiteral("new"), {}, false, true,
         {ok(expected::kUnableToOpen), ok(expected::kAppended)}, "new\n"},
        {"content outside the code page", file, "\xD6\xD0\r\n", IDC_APPEND_BUTTON, QStringLiteral(u"한"), {}, false, false,
         {ok(expected::kAppended)}, "\xD6\xD0\r\n\r\n\x83\x36\x84\x33\r\n"},
        {"append to a UTF-8 file", file, "中文\n", IDC_APPEND_BUTTON, QStringLiteral(u"新行"), {}, false, false,
         {ok(expected::kAppended)}, "中文\n新行\n"},
        {"pair that is no character while testing lines", file, "\x81\x20\r\n", IDC_APPEND_BUTTON, QStringLiteral("a"), {}, false, true,
         {kImproper}, "\x81\x20\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture keeps recording boxes across runs, so each row starts from an empty list.
        boxes.clear();
        const std::string target = path(c.fileName);
        // Needed so rows with no starting bytes really start without a file; the return value is
        // ignored, since the file is often absent.
        std::remove(target.c_str());
        if (c.before)
            writeFile(target, *c.before);
        // Chooses which group's edits and check boxes get filled; the button itself is clicked
        // from the row.
        const bool replace = c.button == IDC_FIND_REPLACE;
        // The lambda acts on the open dialog. The returned value is what the dialog ended with, or
        // kStillOpen if nothing ended it.
        const std::intptr_t result = runDialog([&](CTarnDlg& dlg, QWidget* window) {
            // The edit gets dir.filePath, a QString, while target holds the same file as a
            // std::string for the byte checks.
            type(dlg, replace ? IDC_REPLACE_FILE : IDC_APPEND_FILE, dir.filePath(c.fileName));
            if (replace) {
                type(dlg, IDC_FIND_TEXT, c.first);
                type(dlg, IDC_REPLACE_TEXT, c.second);
                tick(dlg, IDC_REPLACE_MATCHCASE, c.matchCase);
            } else {
                type(dlg, IDC_APPEND_TEXT, c.first);
                tick(dlg, IDC_APPEND_MATCHCASE, c.matchCase);
                tick(dlg, IDC_APPEND_IFABSENT, c.ifAbsent);
            }
            click(dlg, c.button);
            // Checked while still inside the dialog: neither handler closes the window, whatever
            // its outcome.
            EXPECT_TRUE(window->isVisible());
        });
        EXPECT_EQ(result, kStillOpen);
        // Order matters, since the missing-file rows expect the unable-to-open box before the
        // outcome box.
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(readFile(target), c.after);
    }
}

// 123456 × 100 + 78 = 12345678, so the box must carry that whole figure as expected::replaced
// builds it.
TEST_F(TarnDlgTest, CountOfMillionsIsShownInFull)
{
    // 123456 lines of 100 'a' and one of 78: 12345678 replacements.
    const std::string line = std::string(100, 'a') + "\r\n";
    std::string bytes;
    // 123456 lines of 102 bytes plus 78 come to 12592590 bytes, reserved at once so the loop does
    // not reallocate.
    bytes.reserve(line.size() * 123456 + 78);
    for (int i = 0; i < 123456; ++i)
        bytes += line;
    // The last line has no CRLF, so exactly 78 more 'a' are counted.
    bytes += std::string(78, 'a');
    const std::string target = path(QStringLiteral("big.txt"));
    writeFile(target, bytes);
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        type(dlg, IDC_REPLACE_FILE, dir.filePath(QStringLiteral("big.txt")));
        type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
        type(dlg, IDC_REPLACE_TEXT, QStringLiteral("b"));
        click(dlg, IDC_FIND_REPLACE);
    });
    EXPECT_EQ(boxes, std::vector<Box>{ok(expected::replaced("12345678"))});
}

TEST_F(TarnDlgTest, BusyCursorShowsWhileTheOperationRuns)
{
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        type(dlg, IDC_REPLACE_FILE, dir.filePath(QStringLiteral("missing.txt")));
        type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
        click(dlg, IDC_FIND_REPLACE);
    });
    // An assert, so the two indexed reads below never go past the end.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].busy) << "the engine's message comes while the operation runs";
    EXPECT_FALSE(boxes[1].busy) << "the closing message comes after it";
}

TEST_F(TarnDlgTest, BrowseButtonsPutTheChosenPathIntoTheirEdit)
{
    // accepted is the fake file dialog's answer, files are its chosen names, and shown is the text
    // expected in the edit afterwards.
    const struct {
        const char* name;
        int button;
        int edit;
        bool accepted;
        std::vector<QString> files;
        QString shown;
    } cases[] = {
        {"one file", IDC_BROWSE_REPLACE, IDC_REPLACE_FILE, true, {QStringLiteral(u"文件.txt")}, dir.filePath(QStringLiteral(u"文件.txt"))},
        {"two files give their folder", IDC_BROWSE_APPEND, IDC_APPEND_FILE, true, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, dir.path()},
        {"cancel keeps the text", IDC_BROWSE_REPLACE, IDC_REPLACE_FILE, false, {}, QStringLiteral("keep")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fileDialogs.clear();
        // The paths are filled in just below, from each row's names under the temporary folder.
        fileAnswer = {c.accepted, {}};
        for (const QString& name : c.files)
            fileAnswer.files.push_back(path(name));
        runDialog([&](CTarnDlg& dlg, QWidget*) {
            // Typed first, so the cancel row can prove the edit keeps its old text.
            type(dlg, c.edit, QStringLiteral("keep"));
            click(dlg, c.button);
            EXPECT_EQ(text(dlg, c.edit), c.shown);
        });
        // Exactly one file dialog per click, and it must be an open dialog with the title, filter
        // and flags below.
        ASSERT_EQ(fileDialogs.size(), 1u);
        EXPECT_TRUE(fileDialogs[0].open);
        EXPECT_EQ(fileDialogs[0].title, "My File Dialog");
        EXPECT_EQ(fileDialogs[0].filter, "All Files (*.*)|*.*||");
        // Masked, so only these two flags are required and any others may be set.
        EXPECT_EQ(fileDialogs[0].flags & (OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT), OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
    }
    // boxes is not cleared between rows, so a box from any row fails this check.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TarnDlgTest, FolderOfTwoChosenFilesCannotBeOpened)
{
    // Two chosen files put their folder into the edit, and opening that folder as a file fails
    // like a missing file: an unable-to-open box, then kNotFound.
    fileAnswer = {true, {path(QStringLiteral("a.txt")), path(QStringLiteral("b.txt"))}};
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        click(dlg, IDC_BROWSE_REPLACE);
        type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
        click(dlg, IDC_FIND_REPLACE);
    });
    EXPECT_EQ(boxes, (std::vector<Box>{ok(expected::kUnableToOpen), ok(expected::kNotFound)}));
}

TEST_F(TarnDlgTest, SiteButtonOpensTheSiteInTheBrowser)
{
    runDialog([&](CTarnDlg& dlg, QWidget*) { click(dlg, IDC_VISIT_SITE); });
    // Exactly one URL, g_strSiteUrl, handed to the fixture's opener, and no box shown.
    EXPECT_EQ(opened, std::vector<std::string>{g_strSiteUrl});
    EXPECT_TRUE(boxes.empty());
}

} // namespace
