// Encoding: how the bytes of a text form characters and how a character upper-cases, for one encoding.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
                    // byte is below 0x40, 0x7F or 0xFF (four-byte sequences may come on top)
        Utf8,       // UTF-8: a byte from 0x80 to 0xBF never starts a character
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

    // True when `b` can start a character of more than one byte.
    bool isLead(unsigned char b) const { return length_[b] != kOne; }

    // Length of the character that starts at `p`, where n >= 1 bytes remain;
    // never more than n.
    std::size_t charLength(const unsigned char* p, std::size_t n) const
    {
        switch (length_[*p]) {
        case kOne:
            return 1;
        case kPair:
            return n >= 2 ? 2 : 1;
        case kPairOrFour:
            // lead, 0x30-0x39, lead, 0x30-0x39 is one character; any other
            // lead byte pairs with the byte after it.
            if (n >= 4 && isDigit(p[1]) && length_[p[2]] == kPairOrFour && isDigit(p[3]))
                return 4;
            return n >= 2 ? 2 : 1;
        default:
            return utf8Length(p, n);
        }
    }

    // True when the `len` bytes at `p`, as charLength() measured them, are a
    // character of the encoding.
    virtual bool isCharacter(const unsigned char* p, std::size_t len) const = 0;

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

    // Every character (its bytes) whose upper case is the character `folded`,
    // which is itself upper-cased: `folded` among them when it is its own
    // upper case. Used to find a search text in text that is not upper-cased.
    virtual std::vector<std::string> upperSources(std::string_view folded) const = 0;

    // The text in UTF-8, and UTF-8 text in this encoding. Throws
    // TextConversionError for bytes that are no text of the source encoding,
    // or for a character that the target encoding cannot hold.
    virtual std::string toUtf8(std::string_view text) const = 0;
    virtual std::string fromUtf8(std::string_view utf8) const = 0;

protected:
    // Length classes of a first byte.
    static constexpr unsigned char kOne = 0;        // a character by itself
    static constexpr unsigned char kPair = 1;       // with the byte after it
    static constexpr unsigned char kPairOrFour = 2; // code page 936 widened to GB18030
    static constexpr unsigned char kUtf8Lead = 3;   // a UTF-8 lead byte

    static bool isDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

    // A UTF-8 sequence: its length when it is whole and well formed, else 1.
    std::size_t utf8Length(const unsigned char* p, std::size_t n) const
    {
        const unsigned char b = *p;
        const std::size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n < len || p[1] < secondLow_[b] || p[1] > secondHigh_[b])
            return 1;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return 1;
        return len;
    }

    std::array<unsigned char, 256> length_{};
    // For a UTF-8 lead byte: the range of the byte after it.
    std::array<unsigned char, 256> secondLow_{};
    std::array<unsigned char, 256> secondHigh_{};
    std::array<unsigned char, 256> upper1_{};
    FastPath fastPath_ = FastPath::None;
    bool upperKeepsLength_ = true;
};

// A text cannot be converted: its bytes are no text of their encoding, or it
// holds a character that the target encoding cannot hold.
class TextConversionError : public std::exception {
public:
    // `character` is the code point that cannot be held, or 0 for bytes that
    // are no text; `offset` is where in the source text it stands.
    TextConversionError(char32_t character, std::size_t offset) : character_(character), offset_(offset) {}
    char32_t character() const { return character_; }
    std::size_t offset() const { return offset_; }
    const char* what() const noexcept override { return "the text cannot be converted"; }

private:
    char32_t character_;
    std::size_t offset_;
};

} // namespace textops
