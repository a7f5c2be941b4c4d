// shownUtf8(): text in a file's or the tool's encoding as UTF-8 to show, every byte that is no character marked.
#include "textops/encoding/ShownText.h"

namespace textops {

std::string shownUtf8(std::string_view text, const Encoding& enc, std::string_view mark)
{
    std::string out;
    out.reserve(text.size() * 3 / 2);
    while (!text.empty()) {
        try {
            out += enc.toUtf8(text);
            break;
        } catch (const TextConversionError& e) {
            // Bytes that are no character: marked, and on after them.
            out += enc.toUtf8(text.substr(0, e.offset()));
            out += mark;
            text.remove_prefix(e.offset());
            text.remove_prefix(1);
        }
    }
    return out;
}

} // namespace textops
