#pragma once
// Keys as the form library names them: virtual-key codes, where a digit or
// a capital letter is its own character code, and the modifiers held.
#include "TObject.h"

#include <functional>

using TShiftState = unsigned;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

constexpr unsigned short VK_SPACE = 0x20, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                         VK_RIGHT = 0x27, VK_DOWN = 0x28;
// The punctuation keys of a US layout: = and +, the comma, - and _, the full
// stop, [ and ]. A + typed by any key (the keypad's too) comes as VK_OEM_PLUS,
// a - as VK_OEM_MINUS.
constexpr unsigned short VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
                         VK_OEM_4 = 0xDB, VK_OEM_6 = 0xDD;

// A key pressed in a form; a handler may set Key to 0 to say it used it.
using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;

// The mouse wheel turned over a form: WheelDelta is 120 a notch, positive
// away from the user; a handler sets Handled when it used it.
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled)>;
