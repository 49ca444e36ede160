#pragma once
// The scrolling credits of the About box, one timer tick at a time.
#include <QString>
#include <optional>

// Advances the tick count `c` (0 when the box opens) and answers the new top
// of the credits text in twips, or nullopt when the text stands still: up to
// 700 ticks it moves up 2 twips a tick, then it pauses for 60 ticks, then it
// starts over 32 twips above its first position.
std::optional<int> AboutScrollTick(int& c);

// "版本： 3.3.9".
QString AboutVersionText();
