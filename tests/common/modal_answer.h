#pragma once
// Answers a modal dialog from a test: the dialog's exec() runs its own
// event loop, so the answer is polled for from a timer.
#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs `answer` on the next modal dialog of type T as soon as it shows.
template <typename T>
void AnswerModal(std::function<void(T&)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg) return;
        poll->stop();
        poll->deleteLater();
        answer(*dlg);
    });
    poll->start();
}
