// FileEncoding: the encoding one file is read and written in, how it is chosen, and texts converted into it.
#include "textops/encoding/FileEncoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "textops/base/FileError.h"
#include "textops/MbText.h"
#include "textops/base/Reads.h"
#include "textops/base/FileSystem.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/EncodingDetection.h"
#include "textops/encoding/Utf8.h"
#include "textops/base/RawLineReader.h"

namespace textops {

const Encoding& encodingFor(EncodingChoice choice)
{
    switch (choice) {
    case EncodingChoice::Gbk:
        return CodePage::gbk();
    case EncodingChoice::Utf8:
    case EncodingChoice::Utf16Le:
    case EncodingChoice::Utf16Be:
        return Utf8::encoding();
    case EncodingChoice::Auto:
    case EncodingChoice::Gb18030:
        break;
    }
    return CodePage::gb18030();
}

namespace {

bool utf16Chosen(EncodingChoice choice)
{
    return choice == EncodingChoice::Utf16Le || choice == EncodingChoice::Utf16Be;
}

void setUtf16(FileEncoding& chosen, Utf16Order order)
{
    chosen.encoding = &Utf8::encoding();
    chosen.utf16 = true;
    chosen.utf16Order = order;
    chosen.check = FileEncoding::Check::Decoded;
}

} // namespace

EncodingChoice encodingForAsciiFiles(std::string_view codeset)
{
    std::string name;
    for (char c : codeset)
        if (c != '-' && c != '_')
            name.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    return name == "UTF8" ? EncodingChoice::Utf8 : EncodingChoice::Gb18030;
}

FileEncoding encodingWithoutFile(const EncodingSettings& settings)
{
    FileEncoding chosen;
    if (settings.fixed != nullptr)
        chosen.encoding = settings.fixed;
    else if (utf16Chosen(settings.choice))
        setUtf16(chosen, settings.choice == EncodingChoice::Utf16Be ? Utf16Order::Be : Utf16Order::Le);
    else if (settings.choice == EncodingChoice::Auto && !utf16Chosen(settings.asciiFiles))
        chosen.encoding = &encodingFor(settings.asciiFiles); // no byte beyond ASCII: none at all
    else
        chosen.encoding = &encodingFor(settings.choice);
    return chosen;
}

FileEncoding chooseEncoding(int fd, const EncodingSettings& settings)
{
    FileEncoding chosen;
    if (settings.fixed != nullptr) {
        chosen.encoding = settings.fixed;
        return chosen;
    }
    DetectedEncoding found;
    if (utf16Chosen(settings.choice)) {
        // UTF-16 as the user said; a mark of that byte order stays and is no
        // part of the first line, a mark of the other order is a character.
        chosen = encodingWithoutFile(settings);
        unsigned char head[2];
        Utf16Order order;
        if (hasUtf16Mark(head, readAt(fd, reinterpret_cast<char*>(head), 2, 0), order) && order == chosen.utf16Order)
            chosen.bomLength = 3;
    } else {
        // A UTF-16 file is refused when another encoding was chosen; a UTF-8 mark is kept.
        found = detectEncoding(fd);
        if (found.utf16 && settings.choice != EncodingChoice::Auto)
            throw FileError(Failure::Utf16File, "", 0);
        if (found.utf16) {
            setUtf16(chosen, found.utf16Order);
            chosen.bomLength = found.bomLength > 0 ? 3 : 0;
        }
    }
    if (chosen.utf16) {
        // Half a unit at the end: refused before anything is read or written.
        struct stat st {};
        if (FileSystem::current().fstat(fd, &st) != 0)
            throw FileError(Failure::Read, "fstat", errno);
        if (st.st_size % 2 != 0)
            throw FileError(Failure::Utf16Malformed, "", 0);
        return chosen;
    }
    if (settings.choice == EncodingChoice::Auto && found.mixed)
        throw FileError(Failure::EncodingContradiction, "", 0);
    if (settings.choice == EncodingChoice::Auto && found.asciiOnly && !utf16Chosen(settings.asciiFiles)) {
        chosen.encoding = &encodingFor(settings.asciiFiles);
        return chosen;
    }
    if (settings.choice == EncodingChoice::Auto) {
        chosen.encoding = found.encoding;
        chosen.bomLength = found.bomLength;
        chosen.check = found.fromPart ? FileEncoding::Check::Contradiction : FileEncoding::Check::None;
        return chosen;
    }
    chosen.encoding = &encodingFor(settings.choice);
    if (settings.choice == EncodingChoice::Utf8 && found.encoding->fastPath() == Encoding::FastPath::Utf8)
        chosen.bomLength = found.bomLength;
    chosen.check = FileEncoding::Check::Validity;
    return chosen;
}

void checkBlock(std::string_view block, const FileEncoding& fileEncoding)
{
    if (fileEncoding.check == FileEncoding::Check::None || fileEncoding.check == FileEncoding::Check::Decoded)
        return;
    const Encoding& enc = *fileEncoding.encoding;
    const bool valid = enc.fastPath() == Encoding::FastPath::Utf8 ? validUtf8Prefix(block) == block.size()
                                                                  : !hasInvalidCharacter(block, enc);
    if (!valid) {
        const Failure failure = fileEncoding.check == FileEncoding::Check::Contradiction ? Failure::EncodingContradiction
                                                                                         : Failure::NotValidInEncoding;
        throw FileError(failure, "", 0);
    }
}

void checkWhole(int fd, const FileEncoding& fileEncoding)
{
    if (fileEncoding.check == FileEncoding::Check::None)
        return;
    if (fileEncoding.utf16) {
        // Decoding the whole file finds an unpaired surrogate or an odd length.
        Utf16Reader reader(fd, fileEncoding.utf16Order);
        char buf[1 << 16];
        while (reader.read(buf, sizeof buf) > 0) {
        }
        return;
    }
    // Blocks of whole lines, so that no character is ever cut in two.
    RawLineReader reader(fd);
    bool first = true;
    for (;;) {
        std::string_view block = reader.next();
        if (block.empty())
            return;
        if (first)
            block.remove_prefix(std::min(fileEncoding.bomLength, block.size()));
        first = false;
        checkBlock(block, fileEncoding);
    }
}

std::string textForFile(std::string_view text, const EncodingSettings& settings, const Encoding& target)
{
    if (settings.fixed != nullptr)
        return std::string(text);
    std::string out;
    try {
        switch (settings.textForm) {
        case TextForm::AsBytes:
            out.assign(text);
            break;
        case TextForm::Utf8:
            out = target.fromUtf8(text);
            break;
        case TextForm::ToolEncoding:
            // Code page 936 widened to GB18030 is the tool's own: nothing to convert.
            if (target.codePage() != nullptr && target.codePage()->hasFourByteCharacters())
                out.assign(text);
            else
                out = target.fromUtf8(CodePage::gb18030().toUtf8(text));
            break;
        }
    } catch (const TextConversionError& e) {
        // Where a typed text meets the file: a text that cannot be converted is the operation's failure.
        throw FileError(e.character() != 0 ? Failure::TextNotRepresentable : Failure::TextInvalid, "", 0, e.character());
    }
    // A UTF-8 file only ever takes UTF-8 text.
    if (target.fastPath() == Encoding::FastPath::Utf8 && validUtf8Prefix(out) != out.size())
        throw FileError(Failure::TextInvalid, "", 0);
    return out;
}

} // namespace textops
