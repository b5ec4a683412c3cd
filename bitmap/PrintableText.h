#pragma once
// File names are bytes: a name need not be valid UTF-8, and may hold control
// characters. A message shows such a name as a terminal or a message box
// can: valid UTF-8 as it stands, and every other byte, and every control
// character, as \xNN, so that the user can still tell which file is meant
// and no byte of a name can move the cursor or change the terminal.
#include <string>
#include <string_view>

std::string PrintableText(std::string_view Bytes);
