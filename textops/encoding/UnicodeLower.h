// UnicodeLower: Unicode's simple lower-case mapping, from a table generated from the Unicode Character Database.
#pragma once

namespace textops {

// Unicode's simple (one-to-one) lower-case mapping of a code point; the code
// point itself when it has none.
char32_t simpleLower(char32_t c);

} // namespace textops
