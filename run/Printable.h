// Texts echoed back in messages (a file name, an example's name, a key of a
// setup file) come from the user and may hold anything: escaped here, they
// cannot move the cursor, clear the terminal or split a message's line.
#pragma once

#include <string>
#include <string_view>

// The text with control characters written as \n, \r, \t or \xNN (U+0080 to
// U+009F as \u0080 ...) and bytes that are not UTF-8 as \xNN; every other
// character, non-ASCII letters included, as it is.
std::string Printable(std::string_view Text);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view Text);
