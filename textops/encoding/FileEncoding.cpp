#include "textops/encoding/FileEncoding.h"

#include <algorithm>

#include "textops/encoding/CodePage.h"
#include "textops/encoding/EncodingDetection.h"
#include "textops/Failure.h"
#include "textops/durable/FileSystem.h"
#include "textops/durable/IoError.h"
#include "textops/MbText.h"
#include "textops/search/RawLineReader.h"
#include "textops/encoding/Utf8.h"

namespace textops {

bool chooseEncoding(int fd, const FileOptions& options, FileEncoding& chosen, Failure& failure)
{
    chosen = FileEncoding{};
    if (options.fixedEncoding != nullptr) {
        chosen.encoding = options.fixedEncoding;
        return true;
    }
    // A UTF-16 file is refused whatever was chosen; a UTF-8 mark is kept.
    const DetectedEncoding found = detectEncoding(fd);
    if (found.encoding == nullptr) {
        failure = Failure::Utf16File;
        return false;
    }
    switch (options.encoding) {
    case EncodingChoice::Auto:
        chosen.encoding = found.encoding;
        chosen.bomLength = found.bomLength;
        chosen.check = found.fromPart ? FileEncoding::Check::Contradiction : FileEncoding::Check::None;
        break;
    case EncodingChoice::Gbk:
        chosen.encoding = &CodePage::gbk();
        chosen.check = FileEncoding::Check::Validity;
        break;
    case EncodingChoice::Gb18030:
        chosen.encoding = &CodePage::gb18030();
        chosen.check = FileEncoding::Check::Validity;
        break;
    case EncodingChoice::Utf8:
        chosen.encoding = &Utf8::encoding();
        chosen.bomLength = found.encoding->fastPath() == Encoding::FastPath::Utf8 ? found.bomLength : 0;
        chosen.check = FileEncoding::Check::Validity;
        break;
    }
    return true;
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

bool textForFile(std::string_view text, const FileOptions& options, const Encoding& target, std::string& out,
                 Outcome& failure)
{
    try {
        if (options.fixedEncoding != nullptr) {
            out.assign(text);
            return true;
        }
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
        // A UTF-8 file only ever takes UTF-8 text.
        if (target.fastPath() == Encoding::FastPath::Utf8 && validUtf8Prefix(out) != out.size())
            throw TextConversionError(0, validUtf8Prefix(out));
        return true;
    } catch (const TextConversionError& e) {
        failure = Outcome::failedWith(e.character() != 0 ? Failure::TextNotRepresentable : Failure::TextInvalid);
        failure.character = e.character();
        failure.encoding = &target;
        return false;
    }
}

} // namespace textops
