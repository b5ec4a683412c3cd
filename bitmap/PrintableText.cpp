/*
 * Turns arbitrary bytes into text fit for a message. Both public functions call Printable, which
 * walks the bytes once, copies printable ASCII and whole valid UTF-8 sequences, and escapes the
 * rest byte by byte.
 */
#include "PrintableText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at Text[At], or 0: no overlong
// forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view Text, std::size_t At)
{
    const auto byte = [&](std::size_t I) { return std::uint8_t(Text[I]); };
    const std::uint8_t lead = byte(At);
    std::size_t length = 0;
    std::uint32_t code = 0, least = 0;
    // C0 and C1 could begin only overlong forms and F5 to FF only codes past U+10FFFF, so they are
    // no leads.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07, least = 0x10000;
    else
        return 0;
    if (At + length > Text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(At + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(At + i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the surrogate U+D800; both are refused
    // here.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Bytes as PrintableText shows them, up to Most characters; "…" after them
// when there were more.
std::string Printable(std::string_view Bytes, std::size_t Most)
{
    std::string out;
    out.reserve(std::min(Bytes.size(), Most));
    std::size_t characters = 0;
    for (std::size_t i = 0; i < Bytes.size(); ++characters) {
        // Reached only while bytes remain, so a text of exactly Most characters gets no ellipsis.
        if (characters == Most)
            return out + "\u2026";
        const auto byte = std::uint8_t(Bytes[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += char(byte);
            ++i;
        } else if (const std::size_t length = byte >= 0x80 ? Utf8SequenceAt(Bytes, i) : 0) {
            out.append(Bytes.substr(i, length));
            i += length;
        } else {
            // Backslash, x, two digits and the closing null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
            ++i;
        }
    }
    return out;
}

} // namespace

std::string PrintableText(std::string_view Bytes) { return Printable(Bytes, SIZE_MAX); }

std::string QuotedText(std::string_view Bytes) { return Printable(Bytes, MaxQuotedCharacters); }
