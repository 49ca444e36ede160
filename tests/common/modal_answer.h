#pragma once
// Answers modal dialogs from a test: a dialog's exec() runs its own event
// loop, so the answer is polled for from a timer that runs inside it.
#include "wait_limits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// What AnswerModal does with a dialog that is still open after its answer.
enum class IfLeftOpen {
    // Waits for it to close.
    Wait,
    // Answers it again (for answers that may be given twice), each time
    // nothing else is open over it, until it closes.
    AnswerAgain,
};

// How long an answered dialog may stay open before the test fails.
constexpr int kModalLeftOpenLimitMs = kWaitLimitMs;

namespace modal_answer_detail {
// How long AnswerAgain gives an answer to close the dialog.
constexpr int kAgainAfterMs = 200;

// Ends the watch of the poll it belongs to (stops and deletes the poll)
// as soon as the dialog it filters hides, also when the dialog is shown
// again before the poll has seen it hidden.
class HideWatch : public QObject {
public:
    explicit HideWatch(QTimer* poll) : QObject(poll) {}
    bool hidden = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && !hidden) {
            hidden = true;
            auto* poll = static_cast<QTimer*>(parent());
            poll->stop();
            poll->deleteLater();
        }
        return false;
    }
};

// The test running now.  A poll for a dialog that never came ends with the
// test that started it: it answers nothing of a later test's.
inline const testing::TestInfo* CurrentTest() { return testing::UnitTest::GetInstance()->current_test_info(); }

// A dialog its answers left open: the test fails, saying which dialog, and
// the dialog is rejected so that the code that opened it goes on.
inline void FailLeftOpen(QWidget& dialog, int answers, int limitMs) {
    // What the dialog said and whether it could take a click: a failure
    // seen only on a loaded machine is read from this.
    QString state;
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        state += QStringLiteral(" saying \"%1\"; buttons:").arg(box->text());
        for (QAbstractButton* b : box->buttons())
            state += QStringLiteral(" [%1%2]").arg(b->text(), b->isEnabled() ? QString() : QStringLiteral(", disabled"));
    }
    QWidget* modal = QApplication::activeModalWidget();
    state += QStringLiteral("; %1; in front: %2")
                 .arg(dialog.isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                      modal == &dialog ? QStringLiteral("it")
                      : modal          ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                                     modal->windowTitle())
                                       : QStringLiteral("no dialog"));
    ADD_FAILURE() << "the modal " << dialog.metaObject()->className() << " \""
                  << dialog.windowTitle().toStdString() << "\" was answered " << answers
                  << (answers == 1 ? " time" : " times") << " and is still open " << limitMs
                  << " ms later; it is rejected (" << state.toStdString() << ")";
    if (auto* d = qobject_cast<QDialog*>(&dialog)) d->reject();
    else dialog.close();
}
}  // namespace modal_answer_detail

// Runs `answer` on the next modal dialog of type T as soon as it shows.
// Returns the timer that waits for it (deleting it withdraws the answer).
// The dialog is then watched until it closes: one still open
// `leftOpenLimitMs` after its first answer fails the test and is rejected,
// so that a dialog the answer did not close ends in a failure that names
// it, not in a hang.
template <typename T>
QTimer* AnswerModal(std::function<void(T&)> answer, IfLeftOpen ifLeftOpen = IfLeftOpen::Wait,
                    int leftOpenLimitMs = kModalLeftOpenLimitMs) {
    struct Watch {
        QPointer<T> dialog;
        modal_answer_detail::HideWatch* hide = nullptr;
        int answers = 0;
        QElapsedTimer sinceFirst, sinceLast;
    };
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer, ifLeftOpen, leftOpenLimitMs,
                                                watch = std::make_shared<Watch>(),
                                                test = modal_answer_detail::CurrentTest()] {
        using namespace modal_answer_detail;
        if (CurrentTest() != test) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        if (watch->answers == 0) {
            auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            watch->dialog = dlg;
            watch->hide = new HideWatch(poll);
            dlg->installEventFilter(watch->hide);
        } else if (!watch->dialog || watch->hide->hidden) {
            poll->stop();
            poll->deleteLater();
            return;
        } else if (watch->sinceFirst.hasExpired(leftOpenLimitMs)) {
            poll->stop();
            poll->deleteLater();
            FailLeftOpen(*watch->dialog, watch->answers, leftOpenLimitMs);
            return;
        } else if (ifLeftOpen != IfLeftOpen::AnswerAgain || QApplication::activeModalWidget() != watch->dialog ||
                   !watch->sinceLast.hasExpired(kAgainAfterMs)) {
            return;
        }
        ++watch->answers;
        answer(*watch->dialog);
        // The times count from the end of the answer, which may have run
        // for a while (a nested dialog, a wait).
        watch->sinceLast.start();
        if (watch->answers == 1) watch->sinceFirst.start();
    });
    poll->start();
    return poll;
}

// While it lives, answers every modal dialog captioned `title` (any caption
// when `title` is empty) with `answer`, each once, as soon as it shows.
// The code that opens such a dialog returns only once it has been answered,
// so right after that code count() tells how many opened: 0 shows at once,
// without waiting, that none did.
class ModalAnswer {
public:
    ModalAnswer(QString title, std::function<void(QWidget&)> answer)
        : m_title(std::move(title)), m_answer(std::move(answer)) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // The dialogs answered so far.
    int count() const { return m_count; }

private:
    void Poll() {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || !dlg->isVisible() || dlg == m_last) return;
        if (!m_title.isEmpty() && dlg->windowTitle() != m_title) return;
        // The dialog may stay up a moment after its answer: it is answered once.
        m_last = dlg;
        ++m_count;
        m_answer(*dlg);
    }

    QString m_title;
    std::function<void(QWidget&)> m_answer;
    QTimer m_poll;
    QPointer<QWidget> m_last;
    int m_count = 0;
};

// Clicks, with the mouse, the visible button of `dialog` that reads `text`
// (its "&" mnemonic left out); false when there is none.
inline bool ClickButton(QWidget& dialog, const QString& text) {
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || QString(b->text()).remove(QLatin1Char('&')) != text) continue;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    return false;
}

// Runs `act` once on the first widget `found` gives (polled every 10 ms by
// a timer owned by `owner`, none: its own); gives up at kWaitLimitMs, or
// when the test that asked has ended, for one that never comes.
inline void OnceFound(QObject* owner, std::function<QWidget*()> found, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout,
                     [=, since = std::make_shared<QElapsedTimer>(), test = modal_answer_detail::CurrentTest()] {
                         if (!since->isValid()) since->start();
                         QWidget* w = modal_answer_detail::CurrentTest() == test ? found() : nullptr;
                         if (w || since->hasExpired(kWaitLimitMs) || modal_answer_detail::CurrentTest() != test) {
                             timer->stop();
                             timer->deleteLater();
                             if (w) act(w);
                         }
                     });
    timer->start(10);
}

// Runs `act` on the next modal widget of any kind once it shows (OnceFound).
inline void OnNextModal(QObject* owner, std::function<void(QWidget*)> act) {
    OnceFound(
        owner,
        [] {
            QWidget* m = QApplication::activeModalWidget();
            return m && m->isVisible() ? m : nullptr;
        },
        std::move(act));
}
