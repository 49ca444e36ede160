// A handler that fails every time it runs on its own (a paint, a timer)
// brings one box per window, not one each time it fails: its repeats are
// counted in the log and the window stays in the cataloguer's hands.  An
// error of a person's click is told at every click.
#include "modal_answer.h"
#include "thrown_through_qt.h"

#include "platform/runtime_error.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "wait_limits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

const QString kError = QStringLiteral("错误 9：Subscript out of range");

[[noreturn]] void Fail() { throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }

// A part of a window whose paint fails every time.
class FailingPaint : public QWidget {
public:
    int* thrown = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        ++*thrown;
        Fail();
    }
};

// A window with a line to type into and, below it, what fails.
struct Window {
    QWidget frame;
    QLineEdit* line = new QLineEdit(&frame);
    QPushButton* button = new QPushButton(QStringLiteral("保存"), &frame);
    FailingPaint* canvas = nullptr;
    QTimer timer;  // drives the repeats: a repaint, or the failing work itself
    int thrown = 0;

    enum class Fault { Paint, Timer };
    Window(Fault fault, int x) {
        auto* layout = new QVBoxLayout(&frame);
        layout->addWidget(line);
        layout->addWidget(button);
        if (fault == Fault::Paint) {
            canvas = new FailingPaint;
            canvas->thrown = &thrown;
            canvas->setMinimumSize(120, 80);
            layout->addWidget(canvas);
            QObject::connect(&timer, &QTimer::timeout, canvas, qOverload<>(&QWidget::update));
        } else {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                ++thrown;
                Fail();
            });
        }
        frame.move(x, 40);
        frame.show();
    }
};

// Collects what the program writes to its log.
class LogCapture {
public:
    LogCapture() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (s_lines) s_lines->append(text);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class EventGuardRepeats : public testing::Test {
protected:
    void SetUp() override {
        m_previous = SetPrompts(&m_boxes);
        GuardedApplication::guarded()->ResetCaught();
    }
    void TearDown() override { SetPrompts(m_previous); }

    QtPrompts m_boxes;
    UserPrompts* m_previous = nullptr;
};

TEST_F(EventGuardRepeats, AFailureThatComesBackByItselfIsShownOncePerWindowAndCountedInTheLog) {
    const struct Case {
        const char* name;
        Window::Fault fault;
    } cases[] = {{"a paint", Window::Fault::Paint}, {"a timer", Window::Fault::Timer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        QStringList shown;
        ModalAnswer boxes({}, [&](QWidget& box) {
            shown << box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            ASSERT_TRUE(ClickButton(box, QStringLiteral("OK")) || ClickButton(box, QStringLiteral("确定")));
        });
        Window a(c.fault, 40), b(c.fault, 400);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&a.frame, kWaitLimitMs) && QTest::qWaitForWindowExposed(&b.frame, kWaitLimitMs));
        a.timer.start(20);
        b.timer.start(20);

        // Each window's failure is told once; both go on failing, 30 times
        // more after the second box.
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.count() == 2; }, kWaitLimitMs)) << boxes.count();
        const int fromA = a.thrown, fromB = b.thrown;
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.thrown >= fromA + 30 && b.thrown >= fromB + 30; }, kWaitLimitMs));
        EXPECT_EQ(boxes.count(), 2);
        EXPECT_EQ(shown, QStringList({kError, kError}));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(GuardedApplication::guarded()->caughtCount(), a.thrown + b.thrown);
        // The repeats are counted in the log.
        EXPECT_TRUE(log.lines().contains(QStringLiteral("error shown once, repeated 16 times so far: 9: Subscript out of range")))
            << log.lines().mid(log.lines().size() - 5).join('\n').toStdString();

        // The window takes keys and clicks while its fault goes on.
        a.frame.activateWindow();
        a.line->setFocus();
        QTest::keyClicks(a.line, QStringLiteral("isbn"));
        EXPECT_EQ(a.line->text(), QStringLiteral("isbn"));
        int saved = 0;
        QObject::connect(a.button, &QPushButton::clicked, [&] { ++saved; });
        QTest::mouseClick(a.button, Qt::LeftButton);
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(boxes.count(), 2);
        GuardedApplication::guarded()->ResetCaught();
    }
}

TEST_F(EventGuardRepeats, AClickThatFailsIsToldAtEveryClick) {
    Window w(Window::Fault::Timer, 40);  // its timer is not started: nothing fails by itself
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.frame, kWaitLimitMs));
    QObject::connect(w.button, &QPushButton::clicked, [] { Fail(); });
    ModalAnswer boxes({}, [&](QWidget& box) {
        ASSERT_TRUE(ClickButton(box, QStringLiteral("OK")) || ClickButton(box, QStringLiteral("确定")));
    });
    for (int click = 1; click <= 3; ++click) {
        InputThatThrows(w.button, [&] { QTest::mouseClick(w.button, Qt::LeftButton); });
        EXPECT_EQ(boxes.count(), click);
    }
    EXPECT_EQ(GuardedApplication::guarded()->caughtCount(), 3);
}

}  // namespace
