// EncodingChoice: which encoding a file is to be read in, and how the texts handed to an operation are to be taken.
#pragma once

namespace textops {

class Encoding;

// Which encoding a file is read and written in.
enum class EncodingChoice {
    Auto,    // found from the file's bytes (textops/encoding/EncodingDetection.h)
    Gbk,     // code page 936 with its classic rules
    Gb18030, // code page 936 widened to GB18030
    Utf8,
    Utf16Le, // UTF-16, little-endian
    Utf16Be, // UTF-16, big-endian
};

// How the texts handed to a file operation are to be taken.
enum class TextForm {
    ToolEncoding, // the tool's own: code page 936 widened to GB18030 (the dialog's texts)
    Utf8,         // UTF-8 (tarn-cli's texts, whatever the terminal's character set)
    AsBytes,      // bytes used as they stand, whatever the file's encoding (the C locale)
};

// What decides a file's encoding and how texts are put into it: the part of
// an operation's settings that the encodings layer reads.
struct EncodingSettings {
    EncodingChoice choice = EncodingChoice::Auto;
    // With Auto, what a file with no byte beyond ASCII (an empty or a missing
    // one too) is read and written as.
    EncodingChoice asciiFiles = EncodingChoice::Gb18030;
    // Every file in this encoding, without looking, and the texts as they
    // stand (for tests of the rules of one encoding); overrides the above.
    const Encoding* fixed = nullptr;
    TextForm textForm = TextForm::ToolEncoding;
};

} // namespace textops
