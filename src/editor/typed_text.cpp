#include "editor/typed_text.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace {

// Changes kept for undo: enough for any edit a person makes in one cell.
constexpr size_t kUndoDepth = 200;

}  // namespace

TypedText::TypedText(const ShownText& start) : m_shown(start.shown), m_stands(start.stands) {
    // The two are equal in length, position for position; a text whose
    // stands do not match it stands for itself.
    if (m_stands.size() != m_shown.size()) m_stands = m_shown;
    m_caret = int(m_shown.size());
}

TypedText TypedText::AllTyped(const QString& text) { return TypedText(ShownText{text, text}); }

bool TypedText::Replace(int position, int removed, const QString& inserted) {
    if (position < 0 || removed < 0 || position > m_shown.size() || removed > m_shown.size() - position) return false;
    if (removed == 0 && inserted.isEmpty()) return true;
    m_undo.push_back({m_shown, m_stands, m_caret});
    if (m_undo.size() > kUndoDepth) m_undo.erase(m_undo.begin());
    m_redo.clear();
    // A text never made null by an edit: an emptied text is empty.
    if (m_shown.isNull()) m_shown = QLatin1String("");
    if (m_stands.isNull()) m_stands = QLatin1String("");
    m_shown.replace(position, removed, inserted);
    m_stands.replace(position, removed, inserted);
    m_caret = position + int(inserted.size());
    return true;
}

bool TypedText::Undo() {
    if (m_undo.empty()) return false;
    m_redo.push_back({m_shown, m_stands, m_caret});
    State s = std::move(m_undo.back());
    m_undo.pop_back();
    m_shown = std::move(s.shown);
    m_stands = std::move(s.stands);
    m_caret = std::min(s.caret, int(m_shown.size()));
    return true;
}

bool TypedText::Redo() {
    if (m_redo.empty()) return false;
    m_undo.push_back({m_shown, m_stands, m_caret});
    State s = std::move(m_redo.back());
    m_redo.pop_back();
    m_shown = std::move(s.shown);
    m_stands = std::move(s.stands);
    m_caret = std::min(s.caret, int(m_shown.size()));
    return true;
}

namespace {

// The change of `removed` characters at `position` of `before` that makes
// `after`: what `after` holds there, when the rest of `before` stands
// unchanged around it; null otherwise.
LineChange ChangeAt(const QString& before, int position, int removed, const QString& after) {
    const int oldSize = int(before.size());
    const int newSize = int(after.size());
    if (position < 0 || removed < 0 || position + removed > oldSize) return {};
    const int added = newSize - (oldSize - removed);
    if (added < 0) return {};
    if (QStringView(after).left(position) != QStringView(before).left(position)) return {};
    if (QStringView(after).mid(position + added) != QStringView(before).mid(position + removed)) return {};
    return {position, removed, after.mid(position, added)};
}

}  // namespace

LineChange ReportedChange(const QString& before, int position, int removed, const QString& after) {
    if (position < 0 || position > before.size()) return {};
    removed = std::clamp(removed, 0, int(before.size()) - position);
    return ChangeAt(before, position, removed, after);
}

LineChange LineEditChange(const QString& before, int caretBefore, int selectionStart, int selectionLength,
                          const QString& after, int caretAfter) {
    const int oldSize = int(before.size());
    const int newSize = int(after.size());
    auto at = [&](int position, int removed) { return ChangeAt(before, position, removed, after); };
    if (selectionLength > 0 && selectionStart >= 0) {
        // Typing, pasting, Delete, Backspace and cutting act on the selection.
        if (LineChange c = at(selectionStart, selectionLength); !c.IsNull()) return c;
        return {};
    }
    const int caret = std::clamp(caretBefore, 0, oldSize);
    if (newSize >= oldSize) return at(caret, 0);
    const int gone = oldSize - newSize;
    // Backspace: the caret went back over what it removed; Delete: it
    // stayed, and what followed it went.
    if (caretAfter == caret - gone) return at(caret - gone, gone);
    if (caretAfter == caret) return at(caret, gone);
    return {};
}

std::vector<LineChange> InputMethodChanges(const QString& before, int caret, int selectionStart, int selectionLength,
                                           bool removesSelection, const QString& commit, int replacementStart,
                                           int replacementLength, QString* after) {
    std::vector<LineChange> changes;
    QString text = before;
    caret = std::clamp(caret, 0, int(text.size()));
    if (removesSelection && selectionLength > 0 && selectionStart >= 0 && selectionStart + selectionLength <= text.size()) {
        changes.push_back({selectionStart, selectionLength, QString()});
        text.remove(selectionStart, selectionLength);
        caret = selectionStart;
    }
    if (!commit.isEmpty() || replacementLength > 0) {
        const int from = std::clamp(caret + replacementStart, 0, int(text.size()));
        const int removed = std::clamp(replacementLength, 0, int(text.size()) - from);
        if (removed > 0 || !commit.isEmpty()) {
            changes.push_back({from, removed, commit});
            text.replace(from, removed, commit);
        }
    }
    if (after) *after = text;
    return changes;
}

namespace {

// True when `position` of `text` falls between the two halves of one
// character outside the basic plane.
bool InsidePair(const QString& text, int position) {
    return position > 0 && position < text.size() && text.at(position - 1).isHighSurrogate() &&
           text.at(position).isLowSurrogate();
}

}  // namespace

void WholeCharacterReplacement(const QString& text, int caret, int* replacementStart, int* replacementLength) {
    const int from = caret + *replacementStart;
    const int length = *replacementLength;
    if (from < 0 || length < 0 || from > text.size()) return;
    if (length == 0) {
        if (InsidePair(text, from)) ++*replacementStart;
        return;
    }
    const int end = std::min(from + length, int(text.size()));
    const int wholeFrom = InsidePair(text, from) ? from - 1 : from;
    const int wholeEnd = InsidePair(text, end) ? end + 1 : end;
    if (wholeFrom == from && wholeEnd == end) return;
    *replacementStart = wholeFrom - caret;
    *replacementLength = wholeEnd - wholeFrom;
}
