// Failures of the system calls on files, injected through the engine's file
// system seam: whatever fails, the named file keeps its old bytes, the user is
// told, the result is 0 and no work file is left behind.
#include <cerrno>
#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/textops/FaultyFileSystem.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/RecordingSink.h"
#include "tests/textops/TempFolder.h"
#include "textops/FileAppend.h"
#include "textops/FileReplace.h"
#include "textops/Messages.h"
#include "textops/Report.h"
#include "textops/durable/SafeRewrite.h"
#include "ui/TextFileEditor.h"

using Call = FaultyFileSystem::Call;
namespace messages = textops::messages;

namespace {

struct Fault {
    const char* name;
    Call call;
    int nth;
    int error;
    const char* message;
    int times = 1;
};

std::string threeMiBOfLines()
{
    std::string text;
    while (text.size() < 3 * (1 << 20))
        text += "abc \xD6\xD0\xCE\xC4 def abc\r\nno match here\r\n";
    return text;
}

// The rewrite of a 3 MiB file takes several reads and writes, so that a fault
// can strike in the middle as well as at the start.
const Fault kRewriteFaults[] = {
    // In the current folder, and then in the file's.
    {"work file cannot be created", Call::Create, 1, EACCES, messages::kWorkFileFailed, 2},
    {"work file cannot be created, read-only folder", Call::Create, 1, EROFS, messages::kWorkFileFailed, 2},
    {"first read fails", Call::Read, 1, EIO, messages::kReadFailed},
    {"a later read fails", Call::Read, 3, EIO, messages::kReadFailed},
    {"first write finds the disk full", Call::Write, 1, ENOSPC, messages::kWorkFileFailed},
    {"a later write finds the disk full", Call::Write, 3, ENOSPC, messages::kWorkFileFailed},
    {"a write fails", Call::Write, 2, EIO, messages::kWorkFileFailed},
    {"a short write, then a full disk", Call::ShortWrite, 2, ENOSPC, messages::kWorkFileFailed},
    {"fsync of the work file fails", Call::Fsync, 1, EIO, messages::kWorkFileFailed},
    {"a flush in the background fails", Call::Flush, 1, EIO, messages::kWorkFileFailed},
    {"a later flush in the background fails", Call::Flush, 2, EIO, messages::kWorkFileFailed},
    {"close of the work file reports a lost write", Call::CloseWritten, 1, EIO, messages::kReplaceFailed},
    {"rename is refused", Call::Rename, 1, EACCES, messages::kReplaceFailed},
    {"rename on a read-only file system", Call::Rename, 1, EROFS, messages::kReplaceFailed},
    {"permission bits cannot be set", Call::Fchmod, 1, EPERM, messages::kReplaceFailed},
    {"owner cannot be set", Call::Fchown, 1, EPERM, messages::kReplaceFailed},
};

// The work file is flushed in the background every this many bytes.
class FlushEvery {
public:
    explicit FlushEvery(std::uint64_t bytes) : previous_(textops::SafeRewrite::setFlushEvery(bytes)) {}
    ~FlushEvery() { textops::SafeRewrite::setFlushEvery(previous_); }

private:
    std::uint64_t previous_;
};

TEST(FaultInjection, FailedRewriteLeavesTheFileWhole)
{
    const std::string bytes = threeMiBOfLines();
    // Flushes in the background while the work file is written, so that one can fail.
    FlushEvery flushEvery(std::uint64_t{1} << 20);
    int row = 0;
    for (const Fault& f : kRewriteFaults) {
        SCOPED_TRACE(f.name);
        if (f.call == Call::Fchown && ::geteuid() != 0)
            continue; // the owner is only carried over when running as root
        // Both ways of searching, taking turns.
        const int matchCase = row++ % 2;
        TempFolder folder;
        writeBytes("t.txt", bytes);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        FaultyFileSystem fs(f.call, f.nth, f.error, f.times);
        std::int64_t result = -1;
        {
            textops::ScopedFileSystem scoped(fs);
            result = editor.ReplaceInFile("t.txt", "abc", "xyzw", matchCase);
        }
        ASSERT_TRUE(fs.fired());
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(editor.Failed());
        EXPECT_EQ(sink.messages, std::vector<std::string>{f.message});
        EXPECT_TRUE(readBytes("t.txt") == bytes);
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
    }
}

// The same faults when the work file lies on another file system and the new
// content is copied beside the named file first: that copy is never left behind.
TEST(FaultInjection, FailedRewriteAcrossFileSystemsLeavesNoCopy)
{
    TempFolder target(false);
    TempFolder work(true, "/dev/shm");
    if (statOf(target.path()).st_dev == statOf(work.path()).st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    const std::string path = target.file("t.txt");
    const std::string bytes = "abc\r\ndef\r\n";
    const Fault faults[] = {
        {"the copy cannot be created", Call::Create, 2, ENOSPC, messages::kReplaceFailed},
        {"writing the copy fills the disk", Call::Write, 2, ENOSPC, messages::kReplaceFailed},
        {"fsync of the copy fails", Call::Fsync, 2, EIO, messages::kReplaceFailed},
        {"close of the copy fails", Call::CloseWritten, 2, EIO, messages::kReplaceFailed},
        {"rename is refused", Call::Rename, 1, EACCES, messages::kReplaceFailed},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        writeBytes(path, bytes);
        RecordingSink sink;
        CTextFileEditor editor(sink);
        FaultyFileSystem fs(f.call, f.nth, f.error);
        std::int64_t result = -1;
        {
            textops::ScopedFileSystem scoped(fs);
            result = editor.ReplaceInFile(path, "abc", "x", 1);
        }
        ASSERT_TRUE(fs.fired());
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(editor.Failed());
        EXPECT_EQ(sink.messages, std::vector<std::string>{f.message});
        EXPECT_EQ(readBytes(path), bytes);
        EXPECT_EQ(entriesOf(target.path()), std::set<std::string>{"t.txt"});
        EXPECT_TRUE(entriesOf(".").empty());
    }
}

// An append goes out in one write; when it fails or stops short, or the flush
// to the disk fails, the file is cut back to its old length.
TEST(FaultInjection, FailedAppendAppendsNothing)
{
    const Fault faults[] = {
        {"the write finds the disk full", Call::Write, 1, ENOSPC, messages::kAppendFailed},
        {"the write fails", Call::Write, 1, EIO, messages::kAppendFailed},
        {"a short write, then a full disk", Call::ShortWrite, 1, ENOSPC, messages::kAppendFailed},
        {"fsync fails", Call::Fsync, 1, EIO, messages::kAppendFailed},
    };
    const std::string bytes = "x\r\nabc";
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        for (int onlyIfAbsent : {0, 1}) {
            SCOPED_TRACE(onlyIfAbsent);
            TempFolder folder;
            writeBytes("t.txt", bytes);
            RecordingSink sink;
            CTextFileEditor editor(sink);
            FaultyFileSystem fs(f.call, f.nth, f.error);
            int result = -1;
            {
                textops::ScopedFileSystem scoped(fs);
                result = editor.AppendLine("t.txt", "a line long enough to be cut in two", onlyIfAbsent, 1);
            }
            ASSERT_TRUE(fs.fired());
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(editor.Failed());
            EXPECT_EQ(sink.messages, std::vector<std::string>{f.message});
            EXPECT_EQ(readBytes("t.txt"), bytes);
            EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
        }
    }
}

TEST(FaultInjection, FailedReadDuringThePresenceCheckAppendsNothing)
{
    TempFolder folder;
    const std::string bytes = "x\r\nabc\r\n";
    writeBytes("t.txt", bytes);
    RecordingSink sink;
    CTextFileEditor editor(sink);
    FaultyFileSystem fs(Call::Read, 1, EIO);
    int result = -1;
    {
        textops::ScopedFileSystem scoped(fs);
        result = editor.AppendLine("t.txt", "new", 1, 0);
    }
    ASSERT_TRUE(fs.fired());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(editor.Failed());
    EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kReadFailed});
    EXPECT_EQ(readBytes("t.txt"), bytes);
}

} // namespace

namespace {

// The flush of an append fails, and so does cutting the file back (a file
// that may only grow, a failing disk).
class FlushAndUndoFail : public FaultyFileSystem {
public:
    FlushAndUndoFail() : FaultyFileSystem(Call::Fsync, 1, EIO) {}
    int ftruncate(int, off_t) override
    {
        ++truncations;
        errno = EPERM;
        return -1;
    }
    int truncations = 0;
};

// The user hears that part of the line may be left at the end of the file.
TEST(FaultInjection, FailedUndoOfAnAppendIsReported)
{
    TempFolder folder;
    const std::string bytes = "x\r\nabc";
    writeBytes("t.txt", bytes);
    RecordingSink sink;
    CTextFileEditor editor(sink);
    FlushAndUndoFail fs;
    int result = -1;
    {
        textops::ScopedFileSystem scoped(fs);
        result = editor.AppendLine("t.txt", "new", 1, 1);
    }
    ASSERT_TRUE(fs.fired());
    EXPECT_EQ(fs.truncations, 1);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(editor.Failed());
    EXPECT_EQ(editor.LastOutcome().failure, textops::Failure::AppendUndo);
    EXPECT_EQ(sink.messages, std::vector<std::string>{messages::kAppendUndoFailed});
    EXPECT_EQ(readBytes("t.txt"), bytes + "\r\nnew\r\n");
}

// Out of file descriptors, for the process (EMFILE) or the whole system
// (ENFILE), at whichever open: the user hears that, in the one-file and the
// many-file form, never that the file is read-only or unreadable, and the
// file is as it was. (An open that is not needed, such as the folder's for a
// flush, may fail without harm: the operation is then done.)
TEST(FaultInjection, OutOfFileDescriptorsIsToldAsSuch)
{
    using textops::Failure;
    using textops::FrontEnd;
    using textops::Operation;
    using textops::Outcome;
    struct Case {
        const char* name;
        Operation operation;
        bool option; // a backup (replace), only if absent (append)
    };
    const Case cases[] = {
        {"replace", Operation::Replace, false},
        {"replace with a backup", Operation::Replace, true},
        {"append", Operation::Append, false},
        {"append if absent", Operation::Append, true},
    };
    // UTF-8 with LF line ends: an append made without reading the file first
    // would take the tool's own encoding and add CR LF.
    const std::string bytes = "x\nabc\n\xE4\xB8\xAD\n";
    for (const Case& c : cases) {
        const std::string done = c.operation == Operation::Replace ? "x\ndef\n\xE4\xB8\xAD\n" : bytes + "new\n";
        int failed = 0;
        for (int nth = 1;; ++nth) {
            const int error = nth % 2 ? EMFILE : ENFILE;
            SCOPED_TRACE(std::string(c.name) + ", open " + std::to_string(nth) + (error == EMFILE ? " EMFILE" : " ENFILE"));
            TempFolder folder;
            writeBytes("t.txt", bytes);
            FaultyFileSystem fs(Call::Open, nth, error);
            Outcome o;
            {
                textops::ScopedFileSystem scoped(fs);
                if (c.operation == Operation::Replace) {
                    textops::FileOptions options;
                    if (c.option)
                        options.backupSuffix = "~";
                    o = textops::replaceInFile("t.txt", "abc", "def", true, options);
                } else {
                    o = textops::appendLine("t.txt", "new", c.option, true);
                }
            }
            if (!fs.fired())
                break;
            if (o.done()) {
                EXPECT_EQ(readBytes("t.txt"), done);
                continue;
            }
            ++failed;
            EXPECT_EQ(o.failure, Failure::TooManyOpenFiles) << o.call;
            EXPECT_EQ(o.error, error);
            const char* message =
                error == EMFILE ? messages::kTooManyOpenFiles : messages::kTooManyOpenFilesInSystem;
            for (FrontEnd frontEnd : {FrontEnd::Dialog, FrontEnd::OneFile, FrontEnd::ManyFiles})
                EXPECT_EQ(textops::report(c.operation, o, frontEnd).failure, message);
            EXPECT_EQ(readBytes("t.txt"), bytes);
            EXPECT_EQ(entriesOf("."), std::set<std::string>{"t.txt"});
        }
        EXPECT_GE(failed, 2) << c.name;
    }
}

} // namespace
