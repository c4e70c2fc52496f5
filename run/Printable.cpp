/*
 * Reads text one UTF-8 sequence at a time through SequenceLength, which both Printable and IsUtf8
 * share. Printable copies each well-formed sequence through unless it is a control character,
 * which it escapes. A byte that starts no well-formed sequence is escaped alone as \xNN, and
 * reading resumes at the next byte. IsUtf8 stops at the first such byte.
 */
#include "Printable.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at the text's start, 0 when
// there is none (overlong forms, surrogates and values beyond U+10FFFF are not).
std::size_t SequenceLength(std::string_view Text, char32_t& Code) {
    // Bytes are read as unsigned so that the masks and the comparison with 0x80 hold when char is
    // signed.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(Text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        Code = lead;
        return 1;
    }
    // Lead byte: length, smallest code of that length, the lead's payload bits.
    std::size_t length = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, Code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, Code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, Code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is refused before any byte past the end is read.
    if (Text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx and adds six bits. For E2 82 AC, the code goes
        // 0x2, then 0x82, then 0x20AC, with length 3.
        if ((byte(i) & 0xC0) != 0x80) return 0;
        Code = (Code << 6) | (byte(i) & 0x3F);
    }
    // An overlong form is refused here, since its code falls below the minimum for its length: C0
    // 80 decodes to 0, under 0x80.
    if (Code < min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string Printable(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    char escape[8];
    while (!Text.empty()) {
        char32_t code = 0;
        std::size_t length = SequenceLength(Text, code);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(Text[0])));
            out += escape;
            length = 1;
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code < 0x20 || code == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(code));
            out += escape;
        } else if (code >= 0x80 && code <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
            out += escape;
        } else {
            out.append(Text.substr(0, length));
        }
        Text.remove_prefix(length);
    }
    return out;
}

// An empty text counts as well-formed.
bool IsUtf8(std::string_view Text) {
    while (!Text.empty()) {
        char32_t code = 0;
        const std::size_t length = SequenceLength(Text, code);
        if (length == 0) return false;
        Text.remove_prefix(length);
    }
    return true;
}
