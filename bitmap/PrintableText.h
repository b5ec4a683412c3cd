#pragma once
// File names are bytes: a name need not be valid UTF-8, and may hold control
// characters. A message shows such a name as a terminal or a message box
// can: valid UTF-8 as it stands, and every other byte, and every control
// character, as \xNN, so that the user can still tell which file is meant
// and no byte of a name can move the cursor or change the terminal.
#include <string>
#include <string_view>

std::string PrintableText(std::string_view Bytes);

// A piece of a file's contents or a command line (a name, a key, a number)
// as a message quotes it: printable as above, and at most
// MaxQuotedCharacters characters (a byte shown as \xNN counts one), the
// rest cut to "…", so that a message stays one line however long the input.
constexpr std::size_t MaxQuotedCharacters = 80;
std::string QuotedText(std::string_view Bytes);
