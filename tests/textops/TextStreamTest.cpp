// The text-mode streams: CR LF on disk is LF in memory, also when the pair
// straddles two buffer fills; LF in memory is CR LF on disk; every other byte is data.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "tests/textops/TextReader.h"
#include "textops/base/RawLineReader.h"
#include "textops/base/TextWriter.h"

namespace {

// What text mode makes of the bytes on disk, one byte at a time.
std::string textModeOf(const std::string& disk)
{
    std::string text;
    for (std::size_t i = 0; i < disk.size(); ++i) {
        if (disk[i] == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n')
            continue;
        text += disk[i];
    }
    return text;
}

std::string readAll(const std::string& path, std::size_t blockSize)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    textops::TextReader reader(fd, blockSize);
    std::string text;
    for (;;) {
        const std::string_view block = reader.next();
        if (block.empty())
            break;
        EXPECT_LE(block.size(), blockSize + 1);
        text += block;
    }
    ::close(fd);
    return text;
}

TEST(TextReader, CrLfBecomesLfAcrossEveryBlockSize)
{
    const std::string files[] = {
        "",
        "x\r\nab\r\n",
        "\r",
        "\r\n",
        "\r\r\n\r",
        "a\rb\n\r\r\r\nc",
        "\n\r\n\r\n\r\r",
        std::string("\0\x1A\xFF\r\n\x1A\0\r", 8),
        "\x81\r\n\xB0\xA1\r\r\n",
        "end with CR\r",
    };
    for (const std::string& disk : files) {
        SCOPED_TRACE(testing::PrintToString(disk));
        TempFolder folder;
        writeBytes("f", disk);
        for (std::size_t block : {1, 2, 3, 4, 5, 7, 64}) {
            SCOPED_TRACE(block);
            EXPECT_EQ(readAll("f", block), textModeOf(disk));
        }
    }
}

TEST(TextWriter, LfBecomesCrLfAndOtherBytesStay)
{
    struct Case {
        std::string text;
        std::string disk;
    };
    const Case cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"a\rb\r\n", "a\rb\r\r\n"},
        {std::string("\0\x1A\xFF\n", 4), std::string("\0\x1A\xFF\r\n", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        for (std::size_t block : {1, 2, 3, 1024}) {
            SCOPED_TRACE(block);
            TempFolder folder;
            const int fd = ::open("f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            textops::TextWriter writer(fd, block);
            // Half through write(), the rest byte by byte through put().
            const std::size_t half = c.text.size() / 2;
            writer.write(std::string_view(c.text).substr(0, half));
            for (char ch : c.text.substr(half))
                writer.put(ch);
            writer.flush();
            EXPECT_EQ(writer.bytesWritten(), c.disk.size());
            ASSERT_EQ(::close(fd), 0);
            EXPECT_EQ(readBytes("f"), c.disk);
        }
    }
}

// Bytes handed over in place and bytes copied, in any mix, reach the file in
// their order, whether the buffer fills, the pieces run over, or neither.
TEST(TextWriter, BytesInPlaceAndCopiedKeepTheirOrder)
{
    // Pieces of a block as a replace hands them over: runs of it in place,
    // replaced lines copied between them.
    const std::string block = "one\r\ntwo\r\nthree\r\nfour\r\n";
    for (std::size_t bufferSize : {2, 5, 64, 1 << 20}) {
        for (int rounds : {1, 3000}) {
            SCOPED_TRACE(testing::Message() << bufferSize << " " << rounds);
            TempFolder folder;
            const int fd = ::open("f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            textops::TextWriter writer(fd, bufferSize);
            std::string expected;
            for (int r = 0; r < rounds; ++r) {
                writer.writeAsIsInPlace(std::string_view(block).substr(0, 5));  // "one\r\n"
                writer.writeAsIsInPlace(std::string_view(block).substr(5, 5));  // "two\r\n", joins the run before
                writer.write("3\n");                                            // a replaced line
                writer.writeAsIsInPlace(std::string_view(block).substr(17, 6)); // "four\r\n"
                writer.writeAsIs("|");
                expected += "one\r\ntwo\r\n3\r\nfour\r\n|";
            }
            writer.flush();
            EXPECT_EQ(writer.bytesWritten(), expected.size());
            ASSERT_EQ(::close(fd), 0);
            EXPECT_TRUE(readBytes("f") == expected);
        }
    }
}

TEST(RawLineReader, BlocksOfWholeLinesAsOnDisk)
{
    const std::string files[] = {
        "",
        "no line end",
        "x\r\nab\r\n",
        "\r",
        "a\r\r\nb\n\r\r\r\nc",
        "\n\r\n\r\n\r\r",
        std::string("\0\x1A\xFF\r\n\x1A\0\r", 8),
        "a line longer than the blocks\r\nand another one\r",
    };
    for (const std::string& disk : files) {
        SCOPED_TRACE(testing::PrintToString(disk));
        TempFolder folder;
        writeBytes("f", disk);
        for (std::size_t blockSize : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(blockSize);
            const int fd = ::open("f", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            textops::RawLineReader reader(fd, blockSize);
            std::string all;
            for (;;) {
                const std::string_view block = reader.next();
                if (block.empty())
                    break;
                all += block;
                // Every block but the last ends just after a line end that
                // is not the CR of a CR LF pair.
                if (all.size() < disk.size()) {
                    const char last = block.back();
                    EXPECT_TRUE(last == '\n' || (last == '\r' && disk[all.size()] != '\n')) << all.size();
                }
            }
            ::close(fd);
            EXPECT_EQ(all, disk);
            EXPECT_EQ(reader.endsWithLineEnd(), disk.empty() || disk.back() == '\n' || disk.back() == '\r');
        }
    }
}

TEST(TextWriter, DiskLinesKeepTheirLineEndsButALoneLf)
{
    const std::string disks[] = {
        "",
        "a\nb",
        "x\r\nab\r\n",
        "\n\n\r\n\r\r\n",
        "a\rb\r",
        std::string("\0\x1A\n\xFF\r\n", 6),
    };
    for (const std::string& disk : disks) {
        SCOPED_TRACE(testing::PrintToString(disk));
        // Text-mode reading and then writing: CR LF is LF, then every LF is CR LF.
        std::string expected;
        for (char c : textModeOf(disk))
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        for (std::size_t block : {1, 2, 1024}) {
            SCOPED_TRACE(block);
            TempFolder folder;
            const int fd = ::open("f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            textops::TextWriter writer(fd, block);
            writer.writeDiskLines(disk);
            writer.flush();
            ASSERT_EQ(::close(fd), 0);
            EXPECT_EQ(readBytes("f"), expected);
        }
    }
}

} // namespace
