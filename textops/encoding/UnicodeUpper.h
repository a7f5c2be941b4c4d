// UnicodeUpper: Unicode's simple upper-case mapping, from a table generated from the Unicode Character Database.
#pragma once

namespace textops {

// Unicode's simple (one-to-one) upper-case mapping of a code point; the code
// point itself when it has none.
char32_t simpleUpper(char32_t c);

// Calls `visit` for every code point whose upper case differs from itself.
void forEachUpperMapping(void (*visit)(char32_t from, char32_t to, void* context), void* context);

} // namespace textops
