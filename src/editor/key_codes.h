#pragma once
// The key codes the grid's key handlers work on: the platform's virtual-key
// codes (8 Backspace, 9 Tab, 13 Enter, 37-40 the arrows, 46 Delete, 48-57
// digits, 65-90 letters, 96-105 keypad digits, 112-128 function keys, 229
// while an input method composes, 231 a key that types a character the
// table has no code for: é, ü, ß, ç, £ of European layouts, Chinese sent as
// key events) and the shift state as a sum of 1 Shift,
// 2 Ctrl and 4 Alt.  The grid control turns each Qt key event into these
// through this one table, so the handlers are tested on the codes alone.
#include <Qt>
#include <QString>

struct VirtualKey {
    int keyCode = 0;  // 0: a key with no virtual code
    int shift = 0;    // 1 Shift + 2 Ctrl + 4 Alt
};

namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27, Space = 32,
              Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
              Insert = 45, Delete = 46, Help = 47, F1 = 112, ProcessKey = 229, Packet = 231;
}

// The shift state of Qt's modifiers (the keypad flag is not a shift).
int ShiftStateOf(Qt::KeyboardModifiers modifiers);

// The virtual key of a Qt key with its modifiers; `composing` is true while
// an input method composes, which reports every key as 229.  A key the
// table has no code for that types `text` (a printable character) is 231
// (vk::Packet), never 0: every key that produces text reaches the cell; the
// table decides only the keys the editor handles itself.
VirtualKey VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, bool composing = false,
                        const QString& text = {});

// The character code a typed text gives to the key-press handling (its first
// UTF-16 unit; 13 for Enter); 0 for no text.
int KeyAsciiOf(int qtKey, const QString& text);
