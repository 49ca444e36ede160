#pragma once
// Answers modal dialogs from a test: a dialog's exec() runs its own event
// loop, so the answer is polled for from a timer that runs inside it.
#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `answer` on the next modal dialog of type T as soon as it shows.
// Returns the timer that waits for it (deleting it withdraws the answer).
template <typename T>
QTimer* AnswerModal(std::function<void(T&)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(*dlg);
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
