// detectEncoding(): a file's encoding found from its bytes: UTF-16, UTF-8, or code page 936 widened to GB18030.
#pragma once

#include <cstddef>

#include "textops/encoding/Encoding.h"
#include "textops/encoding/Utf16.h"

namespace textops {

// The encoding of a file, found from its bytes before anything is written:
//  - a UTF-16 byte-order mark: UTF-16 of that byte order;
//  - a UTF-8 byte-order mark: UTF-8 (the mark stays, and is not part of the
//    first line's text);
//  - else UTF-16 when its start is unmistakably UTF-16 (looksLikeUtf16());
//  - else, when the first stretch of the file that holds bytes beyond ASCII
//    is well-formed UTF-8: UTF-8;
//  - else code page 936 widened to GB18030; a file of ASCII bytes only is
//    told apart (`asciiOnly`): its bytes are the same in every one of these
//    encodings, and the caller chooses.
// Only the start of the file is looked at for UTF-8 (up to a few MiB past its
// first byte beyond ASCII): the rest must bear the decision out as the file is
// read (`fromPart`).
struct DetectedEncoding {
    const Encoding* encoding = nullptr; // null for UTF-16
    std::size_t bomLength = 0;          // of the mark in the file
    bool utf16 = false;
    Utf16Order utf16Order = Utf16Order::Le;
    bool fromPart = false;
    bool asciiOnly = false; // no byte beyond ASCII in the whole file (an empty file too)
    // The first stretch beyond ASCII starts as UTF-8 and goes on in bytes that
    // are not, nor GBK: a file put together from both, in no one encoding.
    bool mixed = false;
};

// Reads with pread, so the file's offset stays where it is. Throws FileError
// (Failure::Read).
DetectedEncoding detectEncoding(int fd);

} // namespace textops
