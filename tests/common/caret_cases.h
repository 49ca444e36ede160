#pragma once
// Edits beside characters that look alike, for the tests of both editor
// windows: a record's control character shown by a sign beside the sign
// itself, a real broken bar beside a data bar, and what the cataloguer does
// with the caret there.
#include <QString>

#include <string>

namespace caretcases {

// The characters of the cases.
inline const QString kSign = QStringLiteral("\u27EA");      // a real "⟪"
inline const QString kMark = QStringLiteral("\u0098");      // MARC-8's non-sort begin, shown "⟪"
inline const QString kTabSign = QStringLiteral("\u21E5");   // a real "⇥"
inline const QString kTab = QStringLiteral("\t");           // shown "⇥"
inline const QString kBroken = QStringLiteral("\u00A6");    // a real broken bar, shown "¦"
inline const QString kCnSign = QStringLiteral("\u2983");    // a real "⦃"
inline const QString kCnMark = QStringLiteral("\u0088");    // UNIMARC's non-sort begin, shown "⦃"

// What the cataloguer does once the caret stands at `caret` (Home, then
// Right that many times) in the subfield's data.
enum class Act { Delete, Backspace, Type, SelectAndType, SelectAndPaste };

struct CaretCase {
    const char* name;
    const char* marc;
    QString held;     // $a as the record holds it
    int caret;        // characters of $a before the caret
    Act act;
    int selected;     // characters selected from the caret (Shift+Right)
    QString text;     // typed or pasted
    QString stored;   // $a afterwards
};

inline const CaretCase kCases[] = {
    {"Delete on a sign before the mark it looks like", "usmarc", "x" + kSign + kMark + "y", 1, Act::Delete, 0, {},
     "x" + kMark + "y"},
    {"Delete on a mark before the sign it looks like", "usmarc", "x" + kMark + kSign + "y", 1, Act::Delete, 0, {},
     "x" + kSign + "y"},
    {"Backspace on a sign before the mark", "usmarc", "x" + kSign + kMark + "y", 2, Act::Backspace, 0, {},
     "x" + kMark + "y"},
    {"Backspace on a sign after the mark", "usmarc", "x" + kMark + kSign + "y", 3, Act::Backspace, 0, {},
     "x" + kMark + "y"},
    {"Delete on a tab before a real ⇥", "usmarc", "x" + kTab + kTabSign + "y", 1, Act::Delete, 0, {},
     "x" + kTabSign + "y"},
    {"Backspace on a real ⇥ before a tab", "usmarc", "x" + kTabSign + kTab + "y", 2, Act::Backspace, 0, {},
     "x" + kTab + "y"},
    {"a sign typed before the mark it looks like", "usmarc", "x" + kMark + "y", 1, Act::Type, 0, kSign,
     "x" + kSign + kMark + "y"},
    {"a sign typed after the mark it looks like", "usmarc", "x" + kMark + "y", 2, Act::Type, 0, kSign,
     "x" + kMark + kSign + "y"},
    {"a sign typed over the mark it looks like", "usmarc", "x" + kMark + kSign + "y", 1, Act::SelectAndType, 1, kSign,
     "x" + kSign + kSign + "y"},
    {"a sign pasted over the mark it looks like", "usmarc", "x" + kSign + kMark + "y", 2, Act::SelectAndPaste, 1, kSign,
     "x" + kSign + kSign + "y"},
    {"the run selected and typed over", "usmarc", "x" + kSign + kMark + "y", 1, Act::SelectAndType, 2, "z", "xzy"},
    {"a tab's sign pasted over a real ⇥ beside a tab", "usmarc", "x" + kTab + kTabSign + "y", 1, Act::SelectAndPaste, 2,
     kTabSign + "z", "x" + kTabSign + "zy"},
    {"a data bar typed before a real broken bar", "cnmarc", "a" + kBroken + "b", 1, Act::Type, 0, kBroken,
     "a|" + kBroken + "b"},
    {"a data bar typed after a real broken bar", "cnmarc", "a" + kBroken + "b", 2, Act::Type, 0, kBroken,
     "a" + kBroken + "|b"},
    {"Delete on a real ⦃ before the mark it looks like", "cnmarc", "x" + kCnSign + kCnMark + "y", 1, Act::Delete, 0, {},
     "x" + kCnMark + "y"},
    {"Backspace on a mark after a real ⦃", "cnmarc", "x" + kCnSign + kCnMark + "y", 3, Act::Backspace, 0, {},
     "x" + kCnSign + "y"},
    {"a ⦃ typed before the mark it looks like", "cnmarc", "x" + kCnMark + "y", 1, Act::Type, 0, kCnSign,
     "x" + kCnSign + kCnMark + "y"},
};

// A text with each character outside printable ASCII as its code point,
// for a failure that has to tell look-alike characters apart.
inline std::string Codes(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) out += char(c.unicode());
        else out += "<U+" + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')).toStdString() + ">";
    }
    return out;
}

}  // namespace caretcases
