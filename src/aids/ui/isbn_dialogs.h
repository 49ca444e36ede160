#pragma once
// The three small dialogs that feed the generated fields:
//   frmISBN       registers an ISBN publisher prefix that the prefix lookup
//                 did not find, with its place of publication and publisher;
//   frmcbd        registers a new place of publication (province, name, code);
//   frminputcode  sets the library code (or asks for a record number).
// The first two add rows marked as the cataloguer's own (edit = 1) to the
// reference database and answer through the caller's IsbnHandOver.  Closing
// a dialog by its frame counts as its cancel button.
#include "aids/isbn_prefix.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReferenceStore;

class frmISBN : public QDialog {
    Q_OBJECT
public:
    // `hand.str_isbnpub` holds the prefix when the dialog loads; afterwards
    // place "||" publisher (and str_cbd the place), or empty when cancelled.
    explicit frmISBN(IsbnHandOver& hand, QWidget* parent = nullptr);
    ~frmISBN() override;

    QLineEdit* txt_isbn = nullptr;
    QComboBox* cmb_cbd = nullptr;
    QPushButton* cmd_addcbd = nullptr;
    QLineEdit* txt_cbs = nullptr;
    QLineEdit* txt_npub = nullptr;
    QLineEdit* txt_www = nullptr;
    QPushButton* cmd_add = nullptr;
    QPushButton* cmd_cancel = nullptr;

    // The place box after a change of its text: the first place that begins
    // with it (the completed part selected, so typing goes on), else the
    // first place of the list.
    void CompletePlace(const QString& typed);
    void cmd_addcbd_Click();
    void cmd_add_Click();
    void cmd_cancel_Click();
    void reject() override;

private:
    IsbnHandOver& m_hand;
    std::unique_ptr<ReferenceStore> m_store;
    bool m_completing = false;
    QString m_lastTyped;  // the place box's text after the last change
};

class frmcbd : public QDialog {
    Q_OBJECT
public:
    // Afterwards `hand.str_cbd` holds the place added, or empty when cancelled.
    frmcbd(IsbnHandOver& hand, ReferenceStore& store, QWidget* parent = nullptr);

    QLineEdit* txt_province = nullptr;
    QLineEdit* txt_cbd = nullptr;
    QLineEdit* txt_zip = nullptr;
    QPushButton* cmd_ok = nullptr;
    QPushButton* cmd_cancel = nullptr;

    void cmd_ok_Click();
    void cmd_cancel_Click();
    void reject() override;

private:
    IsbnHandOver& m_hand;
    ReferenceStore& m_store;
};

class frminputcode : public QDialog {
    Q_OBJECT
public:
    explicit frminputcode(QWidget* parent = nullptr);

    // "libcode": the library-code mode; anything else the record-number mode.
    QString typestr;
    // The record number entered in record-number mode.
    QString ridstr;

    QLabel* lblLabels0 = nullptr;   // "馆代码：" or "记录号："
    QLabel* lblLabels1 = nullptr;   // "用户名:", hidden
    QLineEdit* txtcode = nullptr;
    QLineEdit* txtPassword = nullptr;  // hidden
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Lays the dialog out for typestr (exec() runs it).
    void Load();
    int exec() override;
    void cmdOK_Click();
    void cmdCancel_Click();
};

// `mnusetlibcode` "设置馆代码": frminputcode in library-code mode, modal.
void ShowLibraryCodeDialog(QWidget* parent);

// The prefix dialog of an editor window, modal over `parent`.
class IsbnPrefixDialogsQt : public IsbnPrefixDialogs {
public:
    explicit IsbnPrefixDialogsQt(QWidget* parent = nullptr) : m_parent(parent) {}
    void RegisterIsbnPrefix(IsbnHandOver& hand) override;

private:
    QWidget* m_parent;
};
