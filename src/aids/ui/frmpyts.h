#pragma once
// The pinyin chooser: a small borderless window over the editor's grid that
// shows the text being romanised, the word or character in question and the
// list of its readings, which drops down when the chooser opens, with the
// keys on it.  Enter takes the shown reading, or the one marked in the
// dropped list (a blank one is refused with "请选择一个拼音"); Escape, or
// closing it otherwise, takes the preselected (first) reading.
#include "aids/pinyin.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

class frmpyts : public QDialog {
    Q_OBJECT
public:
    explicit frmpyts(QWidget* parent = nullptr);

    // Fills and lays out the window for one question; `gridTop` is the
    // record grid's top in the parent's coordinates (pixels).
    void SetQuestion(const PinyinQuestion& question, int gridTop = 0);

    QString choice_py;  // the chosen reading

    QGroupBox* Frame1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QLabel* lbl1 = nullptr;
    QComboBox* cmb1 = nullptr;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Enter: the shown reading becomes the choice; a blank one is refused.
    void TakeShownReading();

    QString m_preselected;
};

// The chooser of an editor window: one frmpyts for each question, modal,
// placed over the window's grid.
class PinyinChooserDialog : public PinyinChooser {
public:
    // `gridTop`: where the grid's top lies in `parent` (pixels).
    explicit PinyinChooserDialog(QWidget* parent = nullptr, int gridTop = 0) : m_parent(parent), m_gridTop(gridTop) {}
    QString ChoosePinyin(const PinyinQuestion& question) override;

private:
    QWidget* m_parent;
    int m_gridTop;
};
