#pragma once
// The one-line value cell of the query dialogs: editing starts with the
// whole text selected when the cell gets the focus, the caret never leaves
// the text, Up and Down are discarded, and Enter confirms.
//
// In the query dialog, carriage returns, line feeds and tabs are stripped
// from both ends of the text before each typed character and when the cell
// loses the focus.  In the term attribute dialog the characters "(" and "&"
// are refused.
#include <QLineEdit>

class QueryValueCell : public QLineEdit {
    Q_OBJECT
public:
    enum class Mode { QueryRow, AttributeValue };
    explicit QueryValueCell(Mode mode, QWidget* parent = nullptr);

    // Removes carriage returns, line feeds and tabs from the end of the text
    // and then from its start, until it neither ends nor begins with one.
    static QString StripLineBreaks(const QString& text);

signals:
    void gotFocus();
    void lostFocus();
    void enterPressed();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void stripEnds();
    Mode m_mode;
};
