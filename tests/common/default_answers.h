#pragma once
// Every box, question and dialog answered as a person answers who takes what
// is offered: Enter, as soon as it shows, on the widget that has the focus
// (the default button of a box or dialog, the offered name of a file
// dialog).  An open-file dialog gets the name in fileToOpen typed first, as
// the file a person has in mind; a dialog that asks for what only the
// person knows (a query's term) is answered by the test's own answer, tried
// first.  The program's real boxes (QtPrompts) are used while it lives,
// and each modal seen is kept with its caption and text.  One that Enter
// does not close fails the test and is rejected, so the command goes on.
#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "ui_input.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

class DefaultAnswers {
public:
    DefaultAnswers() : m_previous(SetPrompts(&m_qt)) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    ~DefaultAnswers() { SetPrompts(m_previous); }
    DefaultAnswers(const DefaultAnswers&) = delete;
    DefaultAnswers& operator=(const DefaultAnswers&) = delete;

    // The texts of the message boxes answered, in order.
    QStringList boxes;
    // Every modal answered: "caption: text" for a box, "caption" for any other.
    QStringList seen;
    // The file typed into an open-file dialog before its Enter.
    QString fileToOpen;
    // The test's own answers, tried in order on each modal as it opens; one
    // that returns true has answered it (it is still kept in `seen`).
    QList<std::function<bool(QWidget&)>> own;

private:
    void Poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        if (dialog != m_last) {
            m_last = dialog;
            m_since.start();
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                boxes << box->text();
                seen << dialog->windowTitle() + QStringLiteral(": ") + box->text();
            } else {
                seen << dialog->windowTitle();
            }
            for (const auto& answer : own)
                if (answer(*dialog)) return;
            PressEnter(dialog, IsOpenFileDialog(*dialog) ? fileToOpen : QString());
            return;
        }
        if (m_since.hasExpired(kModalLeftOpenLimitMs)) {
            ADD_FAILURE() << "the modal " << dialog->metaObject()->className() << " \""
                          << dialog->windowTitle().toStdString() << "\" did not close on Enter; it is rejected";
            m_since.start();
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
            else dialog->close();
        }
    }

    static bool IsOpenFileDialog(QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        return files && files->acceptMode() == QFileDialog::AcceptOpen;
    }

    // Enter on the focus widget of the dialog, `typed` typed there first
    // over what it held, from the event loop (so that a box it opens in
    // turn is answered by the next poll).
    static void PressEnter(QWidget* dialog, const QString& typed) {
        QPointer<QWidget> target = dialog;
        QTimer::singleShot(0, dialog, [target, typed] {
            if (!target) return;
            QWidget* focus = QApplication::focusWidget();
            QWidget* to = focus && target->isAncestorOf(focus) ? focus : target.data();
            if (!typed.isEmpty()) {
                if (auto* line = qobject_cast<QLineEdit*>(to)) line->selectAll();
                TypeText(to, typed);
            }
            QTest::keyClick(to, Qt::Key_Return);
        });
    }

    QtPrompts m_qt;
    UserPrompts* m_previous;
    QTimer m_poll;
    QPointer<QWidget> m_last;
    QElapsedTimer m_since;
};
