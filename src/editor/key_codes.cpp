/*
 * Turns a Qt key event into a numeric key code, a shift sum and a character code, using no state
 * beyond one constant table. VirtualKeyOf takes the shift sum from ShiftStateOf, then tries the
 * composing case, the computed runs, the keypad operators and the table, in that order. KeyAsciiOf
 * works separately, from the key and its text alone.
 */
#include "editor/key_codes.h"

#include <QHash>

namespace {

// Qt keys whose virtual code is not a plain run (letters, digits and
// function keys are computed).  Shifted punctuation maps to its key's code.
const QHash<int, int>& KeyTable() {
    // Built on the first call and shared by reference afterwards; a key listed twice would keep
    // only one of its codes.
    static const QHash<int, int> table = {
        {Qt::Key_Backspace, vk::Back},    {Qt::Key_Tab, vk::Tab},          {Qt::Key_Backtab, vk::Tab},
        {Qt::Key_Return, vk::Return},     {Qt::Key_Enter, vk::Return},     {Qt::Key_Shift, vk::Shift},
        {Qt::Key_Control, vk::Control},   {Qt::Key_Alt, vk::Menu},         {Qt::Key_AltGr, vk::Menu},
        {Qt::Key_Pause, 19},              {Qt::Key_CapsLock, 20},          {Qt::Key_Escape, vk::Escape},
        {Qt::Key_Space, vk::Space},       {Qt::Key_PageUp, vk::Prior},     {Qt::Key_PageDown, vk::Next},
        {Qt::Key_End, vk::End},           {Qt::Key_Home, vk::Home},        {Qt::Key_Left, vk::Left},
        {Qt::Key_Up, vk::Up},             {Qt::Key_Right, vk::Right},      {Qt::Key_Down, vk::Down},
        {Qt::Key_Print, 44},              {Qt::Key_Insert, vk::Insert},    {Qt::Key_Delete, vk::Delete},
        {Qt::Key_Help, vk::Help},         {Qt::Key_Meta, 91},              {Qt::Key_Menu, 93},
        {Qt::Key_NumLock, 144},           {Qt::Key_ScrollLock, 145},
        {Qt::Key_Semicolon, 186},         {Qt::Key_Colon, 186},            {Qt::Key_Equal, 187},
        {Qt::Key_Plus, 187},              {Qt::Key_Comma, 188},            {Qt::Key_Less, 188},
        {Qt::Key_Minus, 189},             {Qt::Key_Underscore, 189},       {Qt::Key_Period, 190},
        {Qt::Key_Greater, 190},           {Qt::Key_Slash, 191},            {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192},         {Qt::Key_AsciiTilde, 192},       {Qt::Key_BracketLeft, 219},
        {Qt::Key_BraceLeft, 219},         {Qt::Key_Backslash, 220},        {Qt::Key_Bar, 220},
        {Qt::Key_BracketRight, 221},      {Qt::Key_BraceRight, 221},       {Qt::Key_Apostrophe, 222},
        {Qt::Key_QuoteDbl, 222},          {Qt::Key_Exclam, 49},            {Qt::Key_At, 50},
        {Qt::Key_NumberSign, 51},         {Qt::Key_Dollar, 52},            {Qt::Key_Percent, 53},
        {Qt::Key_AsciiCircum, 54},        {Qt::Key_Ampersand, 55},         {Qt::Key_Asterisk, 56},
        {Qt::Key_ParenLeft, 57},          {Qt::Key_ParenRight, 48},
    };
    return table;
}

// Keypad keys other than the digits.
int KeypadCode(int qtKey) {
    // The 0 sends keypad Enter, arrows and the like on to the general table, which gives them the
    // same codes as their main-block twins.
    switch (qtKey) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period: return 110;
    case Qt::Key_Slash: return 111;
    default: return 0;
    }
}

}  // namespace

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    // Each modifier adds its own bit, so Ctrl+Shift gives 3 and the Backtab step can set bit 1
    // without counting Shift twice.
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) shift += 1;
    if (modifiers & Qt::ControlModifier) shift += 2;
    if (modifiers & Qt::AltModifier) shift += 4;
    return shift;
}

VirtualKey VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, bool composing, const QString& text) {
    VirtualKey k;
    k.shift = ShiftStateOf(modifiers);
    // Must come before the key tests: while composing, even a letter or Enter is reported as 229,
    // with its shift state kept.
    if (composing) {
        k.keyCode = vk::ProcessKey;
        return k;
    }
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // The 5 key gives 48 + 5 = 53 in the main block and 96 + 5 = 101 on the keypad.
        k.keyCode = (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    } else if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        k.keyCode = 65 + (qtKey - Qt::Key_A);
    } else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F17) {
        k.keyCode = vk::F1 + (qtKey - Qt::Key_F1);
    } else if (keypad && KeypadCode(qtKey) != 0) {
        // Asked before the table, which also lists these keys: keypad * is 106, while the
        // main-block one is 56, the code of the 8 key.
        k.keyCode = KeypadCode(qtKey);
    } else {
        // The default 0 marks an unlisted key, which the next test turns into 231 if its text
        // starts with a printable character; without such text it stays 0.
        k.keyCode = KeyTable().value(qtKey, 0);
    }
    // A key that types a character the table has no code for.
    if (k.keyCode == 0 && !text.isEmpty() && text.at(0).isPrint()) k.keyCode = vk::Packet;
    // A Tab that Qt reports as Backtab carries the Shift it came with.
    if (qtKey == Qt::Key_Backtab) k.shift |= 1;
    return k;
}

int KeyAsciiOf(int qtKey, const QString& text) {
    // Enter is decided by the key, so it gives 13 even when the event carries no text.
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return 13;
    return text.isEmpty() ? 0 : text.at(0).unicode();
}
