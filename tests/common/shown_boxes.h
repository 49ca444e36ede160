#pragma once
// Real message boxes for as long as it lives: the program's prompts are
// Qt's own (QtPrompts), and each message box that shows is recorded and
// answered with a mouse click on the first of the buttons `next` names that
// it has.  A box is answered once it is the active window, as a person
// answers it: the window it stands over has handed it the focus by then.
#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class ShownBoxes {
public:
    ShownBoxes() : m_previous(SetPrompts(&m_qt)) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    ~ShownBoxes() { SetPrompts(m_previous); }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    // The texts of the boxes shown so far.
    QStringList texts;
    // The captions of the buttons the next boxes are answered with.
    QStringList next = {QStringLiteral("确定")};
    // Answers for the boxes to come, one caption a box, in turn; once they
    // are used up, `next` answers.
    QStringList inTurn;

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->isActiveWindow() || box == m_last) return;
        m_last = box;
        texts << box->text();
        const QStringList answers = inTurn.isEmpty() ? next : QStringList{inTurn.takeFirst()};
        for (const QString& b : answers)
            if (ClickButton(*box, b)) return;
        ADD_FAILURE() << "no button " << answers.join('|').toStdString() << " on " << box->text().toStdString();
        box->reject();
    }

    QtPrompts m_qt;
    UserPrompts* m_previous;
    QTimer m_poll;
    QPointer<QMessageBox> m_last;
};
