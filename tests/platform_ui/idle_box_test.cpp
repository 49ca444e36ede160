// A box or dialog that waits uses no CPU: opened by a mouse click (the
// press, then the release opens it, as a button or a menu item does) or by
// a timer's handler right after a click, it waits with nothing delivered
// to the application while nothing happens.  The windows' settle that the
// click owes (GuardedApplication::eventHandled) comes once the box has
// closed, not while it waits.
#include "modal_answer.h"
#include "test_env.h"
#include "wait_limits.h"

#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <functional>

namespace {

// How long the box is watched once it has shown and drawn itself, and how
// long it is left to do so first.  A box that never waits has delivered
// over 100,000 events in that time; one that waits delivers none, or what
// a caret blinking in a file name field brings (a timer, a repaint: four
// events, twice a second).
constexpr int kSettleInMs = 500;
constexpr int kWatchMs = 1000;
constexpr int kMostEventsWhileWaiting = 20;

// Counts every event the application delivers (each goes through its
// notify(), and through its event filters), leaving out those of the
// test's own timers.
class DeliveredEvents : public QObject {
public:
    DeliveredEvents() { qApp->installEventFilter(this); }
    ~DeliveredEvents() override { qApp->removeEventFilter(this); }
    QSet<const QObject*> ownTimers;
    bool counting = false;
    int total = 0;
    QMap<int, int> byType;

    std::string Breakdown() const {
        std::string s;
        for (auto it = byType.cbegin(); it != byType.cend(); ++it)
            s += " type " + std::to_string(it.key()) + ": " + std::to_string(it.value()) + ";";
        return s;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (counting && !ownTimers.contains(receiver)) {
            ++total;
            ++byType[int(event->type())];
        }
        return false;
    }
};

// A window with a menu and a button, each opening the box of a case.
struct Window {
    QWidget frame;
    QMenuBar* menus = new QMenuBar(&frame);
    QMenu* file = menus->addMenu(QStringLiteral("文件"));
    QPushButton* button = new QPushButton(QStringLiteral("打开"), &frame);
    Window() {
        auto* layout = new QVBoxLayout(&frame);
        layout->setMenuBar(menus);
        layout->addWidget(button);
        frame.resize(400, 200);
        frame.move(40, 40);
        frame.show();
    }
};

// Clicks `action` of `menu` (in the window's menu bar) as the mouse does:
// a click on the menu's title opens it, a click on the item triggers it.
void ClickMenuItem(QMenuBar& bar, QMenu& menu, QAction& action) {
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(menu.menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, kWaitLimitMs));
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&action).center());
}

// How a case's box is opened.
enum class OpenedBy {
    Button,    // a click on a button (its release)
    MenuItem,  // a click on a menu item (its release)
    // A timer's handler, right after a click elsewhere: the settle that
    // click owes comes while the box is open, and no event a person gives
    // ends the handler that opened it.
    TimerAfterClick,
};

// A timer's owner: its timer event opens the box.
class TimerOpener : public QObject {
public:
    std::function<void()> open;

protected:
    void timerEvent(QTimerEvent*) override { open(); }
};

struct Case {
    const char* name;
    OpenedBy by;
    // Opens the box (returns once it has closed).
    std::function<void(QtPrompts&, QWidget* parent, const QString& folder)> open;
    // Closes it as a person does.
    std::function<void(QWidget& box)> close;
};

void ClickCancel(QWidget& box) {
    auto* buttons = box.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Cancel));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

const Case kCases[] = {
    {"a message box from a button", OpenedBy::Button,
     [](QtPrompts& p, QWidget*, const QString&) { p.MsgBox(QStringLiteral("记录已保存。"), vbOKOnly + vbInformation); },
     [](QWidget& box) { ASSERT_TRUE(ClickButton(box, QStringLiteral("确定"))); }},
    {"a question box from a menu item", OpenedBy::MenuItem,
     [](QtPrompts& p, QWidget*, const QString&) { p.MsgBox(QStringLiteral("是否保存修改？"), vbYesNoCancel + vbQuestion); },
     [](QWidget& box) { ASSERT_TRUE(ClickButton(box, QStringLiteral("取消"))); }},
    {"a dialog's exec() from a menu item", OpenedBy::MenuItem,
     [](QtPrompts&, QWidget* parent, const QString&) {
         QDialog dialog(parent);
         dialog.setWindowTitle(QStringLiteral("选项"));
         auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
         QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
         (new QVBoxLayout(&dialog))->addWidget(close);
         dialog.exec();
     },
     [](QWidget& box) { ASSERT_TRUE(ClickButton(box, QStringLiteral("关闭"))); }},
    {"the open-file dialog from a button", OpenedBy::Button,
     [](QtPrompts& p, QWidget*, const QString& folder) {
         p.OpenFileName(QStringLiteral("打开记录"), QStringLiteral("MARC记录 (*.mrc);;所有文件 (*.*)"), folder + "/a.mrc");
     },
     ClickCancel},
    {"the save-file dialog from a menu item", OpenedBy::MenuItem,
     [](QtPrompts& p, QWidget*, const QString& folder) {
         p.SaveFileName(QStringLiteral("另存为"), QStringLiteral("MARC记录 (*.mrc)"), folder + "/b.mrc");
     },
     ClickCancel},
    {"a message box from a timer after a click", OpenedBy::TimerAfterClick,
     [](QtPrompts& p, QWidget*, const QString&) { p.MsgBox(QStringLiteral("有新的通知。"), vbOKOnly + vbInformation); },
     [](QWidget& box) { ASSERT_TRUE(ClickButton(box, QStringLiteral("确定"))); }},
};

class IdleBox : public testing::Test {
protected:
    // Opens each case's box by a mouse click, lets it show and draw, and
    // counts what is delivered while it waits; then closes it and waits
    // for the settle the click owes.
    void BoxesWaitWithNothingDelivered() {
        GuardedApplication* app = GuardedApplication::guarded();
        ASSERT_NE(app, nullptr);
        const QString folder = TestTempDir();
        for (const char* name : {"a.mrc", "b.mrc", "c.txt"})
            ASSERT_TRUE(WriteFileBytes(folder + "/" + name, QByteArrayLiteral("00026nam  2200025   4500\x1e\x1d")));
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            Window w;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.frame, kWaitLimitMs));
            QtPrompts prompts(&w.frame);
            QAction* item = w.file->addAction(QStringLiteral("打开"));
            auto open = [&] { c.open(prompts, &w.frame, folder); };
            TimerOpener timer;
            if (c.by == OpenedBy::MenuItem) QObject::connect(item, &QAction::triggered, open);
            if (c.by == OpenedBy::Button) QObject::connect(w.button, &QPushButton::clicked, open);
            if (c.by == OpenedBy::TimerAfterClick) timer.open = open;

            int settles = 0;
            bool boxOpen = false;
            int settlesWhileOpen = 0;
            const QMetaObject::Connection settle = QObject::connect(app, &GuardedApplication::eventHandled, [&] {
                ++settles;
                if (boxOpen) ++settlesWhileOpen;
            });

            DeliveredEvents delivered;
            QTimer settleIn, watch;
            settleIn.setSingleShot(true);
            watch.setSingleShot(true);
            delivered.ownTimers = {&settleIn, &watch};
            QPointer<QWidget> box;
            bool watched = false;
            QObject::connect(&settleIn, &QTimer::timeout, [&] {
                delivered.counting = true;
                watch.start(kWatchMs);
            });
            QObject::connect(&watch, &QTimer::timeout, [&] {
                delivered.counting = false;
                watched = true;
                boxOpen = false;
                if (box) c.close(*box);
            });
            OnNextModal(&w.frame, [&](QWidget* shown) {
                box = shown;
                boxOpen = true;
                ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, kWaitLimitMs));
                settleIn.start(kSettleInMs);
            });

            switch (c.by) {
            case OpenedBy::Button: QTest::mouseClick(w.button, Qt::LeftButton); break;
            case OpenedBy::MenuItem: ClickMenuItem(*w.menus, *w.file, *item); break;
            case OpenedBy::TimerAfterClick: {
                // The click opens nothing; the timer's tick comes before
                // the event loop turns again.
                QTest::mouseClick(w.button, Qt::LeftButton);
                QTimerEvent tick(0);
                QCoreApplication::sendEvent(&timer, &tick);
                break;
            }
            }

            ASSERT_TRUE(watched) << "the box did not show";
            EXPECT_LE(delivered.total, kMostEventsWhileWaiting) << "delivered while the box waited:" << delivered.Breakdown();
            EXPECT_EQ(settlesWhileOpen, 0);
            // The settle the click owes comes once the box has closed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return settles > 0; }, kWaitLimitMs)) << "no settle after the box closed";
            QObject::disconnect(settle);
        }
    }
};

TEST_F(IdleBox, ABoxOpenedByAClickWaitsWithNothingDeliveredAndTheWindowsSettleAfterItCloses) {
    BoxesWaitWithNothingDelivered();
}

// The same on a real X server with a window manager, where the program met it.
class IdleBoxOnDesktop : public IdleBox {};

TEST_F(IdleBoxOnDesktop, ABoxOpenedByAClickWaitsWithNothingDeliveredAndTheWindowsSettleAfterItCloses) {
    BoxesWaitWithNothingDelivered();
}

}  // namespace
