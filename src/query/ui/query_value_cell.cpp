/*
 * Wraps QLineEdit's focus and key handling. On focus changes the base class runs first and the
 * signal goes out last; keys are examined before the base class sees them. The mode picks how text
 * is cleaned: a validator for AttributeValue, stripEnds for QueryRow.
 */
#include "query/ui/query_value_cell.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

namespace {

bool IsLineBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

// Drops "(" and "&" from whatever is typed or pasted.
class NoParenAmpValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // Runs backwards so that a removal leaves the indexes still to visit unchanged: "a(b&c"
        // with the caret at 5 becomes "abc" with it at 3.
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input[i] == QLatin1Char('(') || input[i] == QLatin1Char('&')) {
                input.remove(i, 1);
                if (i < pos) --pos;
            }
        }
        // Acceptable even after removals, so the rest of a paste is kept.
        return Acceptable;
    }
};

}  // namespace

QueryValueCell::QueryValueCell(Mode mode, QWidget* parent) : QLineEdit(parent), m_mode(mode) {
    if (m_mode == Mode::AttributeValue) setValidator(new NoParenAmpValidator(this));
}

QString QueryValueCell::StripLineBreaks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (e > b && IsLineBreak(text[e - 1])) --e;
    while (b < e && IsLineBreak(text[b])) ++b;
    return text.mid(b, e - b);
}

void QueryValueCell::stripEnds() {
    if (m_mode != Mode::QueryRow) return;
    const QString t = text();
    const QString s = StripLineBreaks(t);
    // setText would clear the undo history and the selection, so unchanged text is left alone.
    if (s == t) return;
    const int caret = cursorPosition();
    setText(s);
    setCursorPosition(qMin(caret, int(s.size())));
}

void QueryValueCell::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // A mouse press would clear a selection made now: select once the event is done.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
    emit gotFocus();
}

void QueryValueCell::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    stripEnds();
    emit lostFocus();
}

void QueryValueCell::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Stripped before the signal so that receivers read the final text; the accepted key goes
        // no further, so it cannot press the dialog's default button.
        stripEnds();
        e->accept();
        emit enterPressed();
        return;
    default:
        break;
    }
    if (!e->text().isEmpty() && e->text()[0].isPrint()) stripEnds();
    QLineEdit::keyPressEvent(e);
}
