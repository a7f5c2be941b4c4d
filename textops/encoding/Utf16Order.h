// Utf16Order: the byte order of a UTF-16 file.
#pragma once

namespace textops {

enum class Utf16Order { Le, Be };

} // namespace textops
