// FileEncoding: the encoding one file is read and written in, how it is chosen, and texts converted into it.
#include "textops/encoding/FileEncoding.h"

#include <algorithm>

#include "textops/FileError.h"
#include "textops/MbText.h"
#include "textops/durable/FileSystem.h"
#include "textops/encoding/CodePage.h"
#include "textops/encoding/EncodingDetection.h"
#include "textops/encoding/Utf8.h"
#include "textops/search/RawLineReader.h"

namespace textops {

const Encoding& encodingFor(EncodingChoice choice)
{
    switch (choice) {
    case EncodingChoice::Gbk:
        return CodePage::gbk();
    case EncodingChoice::Utf8:
        return Utf8::encoding();
    case EncodingChoice::Auto:
    case EncodingChoice::Gb18030:
        break;
    }
    return CodePage::gb18030();
}

FileEncoding chooseEncoding(int fd, const FileOptions& options)
{
    FileEncoding chosen;
    if (options.fixedEncoding != nullptr) {
        chosen.encoding = options.fixedEncoding;
        return chosen;
    }
    // A UTF-16 file is refused whatever was chosen; a UTF-8 mark is kept.
    const DetectedEncoding found = detectEncoding(fd);
    if (found.encoding == nullptr)
        throw FileError(Failure::Utf16File, "", 0);
    if (options.encoding == EncodingChoice::Auto) {
        chosen.encoding = found.encoding;
        chosen.bomLength = found.bomLength;
        chosen.check = found.fromPart ? FileEncoding::Check::Contradiction : FileEncoding::Check::None;
        return chosen;
    }
    chosen.encoding = &encodingFor(options.encoding);
    if (options.encoding == EncodingChoice::Utf8 && found.encoding->fastPath() == Encoding::FastPath::Utf8)
        chosen.bomLength = found.bomLength;
    chosen.check = FileEncoding::Check::Validity;
    return chosen;
}

void checkBlock(std::string_view block, const FileEncoding& fileEncoding)
{
    if (fileEncoding.check == FileEncoding::Check::None)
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

std::string textForFile(std::string_view text, const FileOptions& options, const Encoding& target)
{
    if (options.fixedEncoding != nullptr)
        return std::string(text);
    std::string out;
    try {
        switch (options.textForm) {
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
