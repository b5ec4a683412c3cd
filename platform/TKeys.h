#pragma once
// Keys as the form library names them: virtual-key codes, where a digit or
// a capital letter is its own character code, and the modifiers held.
#include "TObject.h"

#include <functional>

using TShiftState = unsigned;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

constexpr unsigned short VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                         VK_DOWN = 0x28;

// A key pressed in a form; a handler may set Key to 0 to say it used it.
using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;
