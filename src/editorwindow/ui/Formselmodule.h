#pragma once
// The template chooser dialog "选择模板窗体": four drop-down lists (language
// or target database, material, subtype, character set) and OK / Cancel.
// It shows a TemplateChooser (the process's shared one unless another is
// given) and forwards the user's choices to it; the caller sets the mode
// and reads the results on that object.  The close box gives the cancel
// values, as Cancel does.
#include "editorwindow/template_chooser.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class Formselmodule : public QDialog {
    Q_OBJECT
public:
    explicit Formselmodule(QWidget* parent = nullptr, TemplateChooser* chooser = nullptr);

    TemplateChooser& model() { return *m_chooser; }

    QLabel* Label1 = nullptr;  // material
    QLabel* Label2 = nullptr;  // subtype
    QLabel* Label3 = nullptr;  // language or target database
    QLabel* Label4 = nullptr;  // character set
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QPushButton* Command1 = nullptr;  // 确定
    QPushButton* Command2 = nullptr;  // 取消

    // Loads the lists for the chooser's mode and shows the dialog modally.
    // True when the user pressed OK.
    bool Choose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Refresh();
    TemplateChooser* m_chooser;
    bool m_refreshing = false;
};

// Shows the shared chooser in `mode` ("chg", "sel…" or another text) over
// `parent`; true when OK was pressed (the results are then on
// SharedTemplateChooser()).
bool ShowTemplateChooser(QWidget* parent, const QString& mode);
