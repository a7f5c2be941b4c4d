#pragma once

#include <array>
#include <cstddef>

namespace textops {

class CodePage;

// How the bytes of a file's text form characters, and how a character
// upper-cases, for one encoding. A character is 1 to 4 bytes long. Nothing
// here consults the C library's locale.
//
// A text is walked from its first byte: a character starts there and right
// after every character; charLength() says how long each one is. Bytes that
// are no character of the encoding are walked too (how they group is the
// encoding's own rule); isCharacter() tells them apart, and upper-casing
// rejects them.
class Encoding {
public:
    // Which specialised code the text rules may take for this encoding, in
    // place of the generic walk through the functions below.
    enum class FastPath {
        None,       // the generic walk only
        SingleByte, // every byte is a character of its own: no boundaries to find
        Cp936,      // code page 936: a byte from 0x81 to 0xFE is a lead byte and forms one
                    // character with the byte after it; the pair is no character when that
                    // byte is below 0x40, 0x7F or 0xFF
    };

    Encoding() = default;
    virtual ~Encoding() = default;
    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;

    // iconv's name of the encoding.
    virtual const char* iconvName() const = 0;
    // The encoding's name for people: "code page 936 (GBK)".
    virtual const char* displayName() const = 0;

    FastPath fastPath() const { return fastPath_; }

    // The code page's own tables when the encoding is a code page (one or two
    // bytes a character, upper-casing keeps lengths), so that a hot loop can
    // use them without a call per character; null otherwise.
    virtual const CodePage* codePage() const { return nullptr; }

    // True when some characters are longer than one byte.
    bool hasLeadBytes() const { return fastPath_ != FastPath::SingleByte; }

    // True when `b` starts a character of more than one byte.
    bool isLead(unsigned char b) const { return length_[b] > 1; }

    // Length of the character that starts at `p`, where n >= 1 bytes remain;
    // never more than n. A lead byte without the bytes it needs stands alone.
    std::size_t charLength(const unsigned char* p, std::size_t n) const
    {
        const unsigned char k = length_[*p];
        if (k <= 1 || n == 1)
            return 1;
        if (k == 2)
            return 2;
        return longCharLength(p, n);
    }

    // True when the `len` bytes at `p`, as charLength() measured them, are a
    // character of the encoding.
    virtual bool isCharacter(const unsigned char* p, std::size_t len) const = 0;

    // True when `b`, wherever a walk meets it, is the last byte of the
    // character that holds it: two walks that started at different places are
    // in step again after such a byte.
    bool endsCharacter(unsigned char b) const { return endsCharacter_[b]; }

    // The capital of a one-byte character (the byte itself when it has none).
    unsigned char upperByte(unsigned char b) const { return upper1_[b]; }

    // Writes the upper-case form of the character of `len` > 1 bytes at `p`
    // (as charLength() measured it) to `out`, which has room for 4 bytes, and
    // returns its length. Throws std::invalid_argument when the bytes are no
    // character of the encoding.
    virtual std::size_t upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const = 0;

    // True when upper-casing never changes the byte length of a character, so
    // that an offset in an upper-cased copy of a text is an offset in the text.
    bool upperKeepsLength() const { return upperKeepsLength_; }

protected:
    // charLength() for the bytes whose length class is above 2: the encoding
    // decides from the bytes that follow.
    virtual std::size_t longCharLength(const unsigned char* p, std::size_t n) const;

    // For each byte value: 1 when the byte is a character by itself (or stands
    // alone), 2 when it starts a character of two bytes, 3 or more when
    // longCharLength() decides.
    std::array<unsigned char, 256> length_{};
    std::array<bool, 256> endsCharacter_{};
    std::array<unsigned char, 256> upper1_{};
    FastPath fastPath_ = FastPath::None;
    bool upperKeepsLength_ = true;
};

} // namespace textops
