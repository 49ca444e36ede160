#pragma once
// Text being edited in a cell, a box or an editor laid over the grid, beside
// what each character it shows stands for in the edit form
// (editor/subfield_text.h): a sign the record's control character, a real
// sign or broken bar itself, a character typed or pasted what it looks like.
//
// It follows the editor change by change, each change where the editor made
// it (the caret and selection it acted on), never found again by comparing
// the text before and after: two characters can look alike (a tab shown as
// "⇥" beside a real "⇥", a non-sort mark shown as "⟪" beside a real "⟪"), and
// a key pressed inside such a run acts on the character the caret touched,
// not on the end of the run.  So every character the cataloguer did not
// touch goes back as the record held it, whatever stands beside it.
//
// Changes are kept for the editor's undo and redo, which give back what
// each character stood for before, not what it looks like.
#include "editor/subfield_text.h"

#include <QString>

#include <vector>

class TypedText {
public:
    TypedText() = default;
    // Text as a cell shows the record, beside what each character stands
    // for (the two of equal length).
    explicit TypedText(const ShownText& start);
    // Text that is all typed: every character stands for what it looks like.
    static TypedText AllTyped(const QString& text);

    const QString& Shown() const { return m_shown; }
    // The edit form of the text shown: what the edit stores.
    const QString& Stands() const { return m_stands; }
    bool IsNull() const { return m_shown.isNull(); }

    // The editor replaced `removed` characters from `position` with
    // `inserted`, typed or pasted (each inserted character stands for what
    // it looks like).  False, nothing changed, when the range lies outside
    // the text.
    bool Replace(int position, int removed, const QString& inserted);

    // The editor's undo and redo: the text as it stood before the last
    // change (after the last change undone), each character standing for
    // what it stood for then.  False when there is nothing to undo (redo).
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Where the caret stands after the last change, undo or redo: after
    // what was inserted (at the change's position when nothing was).
    int Caret() const { return m_caret; }

private:
    struct State {
        QString shown;
        QString stands;
        int caret = 0;
    };
    QString m_shown;
    QString m_stands;
    int m_caret = 0;
    std::vector<State> m_undo;
    std::vector<State> m_redo;
};

// One change a line editor made, found from what the editor itself says of
// it: its selection or caret before the change, and its caret after.  A
// line editor replaces its selection, or inserts at its caret, or removes
// the characters before its caret (Backspace: the caret moves back over
// them) or after it (Delete: the caret stays).  Null (position -1) when
// the editor's caret and selection explain no such change.
struct LineChange {
    int position = -1;
    int removed = 0;
    QString inserted;
    bool IsNull() const { return position < 0; }
};
LineChange LineEditChange(const QString& before, int caretBefore, int selectionStart, int selectionLength,
                          const QString& after, int caretAfter);
// One change a text document reported: `removed` characters from
// `position` of `before` gave way to what `after` holds there.  A document
// may count its closing block break among the characters it changed: the
// range is held to the text.  Null when the text around the range did not
// stay as it was.
LineChange ReportedChange(const QString& before, int position, int removed, const QString& after);

// What an input method's event does to an editor's text, as the line
// editor and the text boxes carry it out: when it brings text (or replaces
// some) the selection goes first, the caret standing where it began; then
// `replacementLength` characters from `replacementStart` counted from the
// caret (before it when negative, as an input method's "delete surrounding
// text" asks) give way to `commit`.  The changes in the order made, each on
// the text the one before left; `after` is the text they make.  A
// replacement that starts before the text starts at its beginning, one that
// runs past its end stops there.
std::vector<LineChange> InputMethodChanges(const QString& before, int caret, int selectionStart, int selectionLength,
                                           bool removesSelection, const QString& commit, int replacementStart,
                                           int replacementLength, QString* after);

// An input method's replacement held to whole characters.  The event
// counts `replacementStart` and `replacementLength` in UTF-16 units from
// `caret` of `text` (the text as the editor carries the event out, its
// selection gone); an input method counting in characters would have a
// range begin or end between the two halves of a character outside the
// basic plane, and leave the other half alone in the text, where no
// character set can write it.  A range that begins inside such a
// character takes it whole from its first half, one that ends inside it
// takes it whole to its second; text put in with nothing replaced goes in
// after it.  A range outside the text is left as the event gave it.
void WholeCharacterReplacement(const QString& text, int caret, int* replacementStart, int* replacementLength);
