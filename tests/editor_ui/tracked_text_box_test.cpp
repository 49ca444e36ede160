// Text dropped into the record's text boxes (the authority window's content
// box and its text editor over the grid) goes in where it was let go and is
// heard there, also deep in a text longer than the box shows: the box's own
// drop put the text in inside an edit block and showed the caret before the
// layout knew the new text, and the program ended.  A box given the most
// characters it may hold takes a dropped text cut to the room left, never
// half of a character outside the basic plane.
#include "editor/ui/typed_editors.h"

#include "arriving_text.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Heard {
    LineChange change;
    QString now;
};

// A box as the authority window lays it over a grid cell: a strip of a few
// lines, wrapped, without scroll bars.
template <class Box>
std::unique_ptr<TrackedTextBox<Box>> SmallBox(QWidget& top, std::vector<Heard>& heard) {
    auto box = std::make_unique<TrackedTextBox<Box>>(&top);
    box->setFrameShape(QFrame::NoFrame);
    box->setLineWrapMode(Box::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setGeometry(10, 10, 296, 16);
    box->SetChangeHandler([&heard](const LineChange& c, const QString&, const QString& now) { heard.push_back({c, now}); });
    return box;
}

template <class Box>
void DropDeepIntoALongText() {
    QWidget top;
    top.resize(800, 600);
    std::vector<Heard> heard;
    auto box = SmallBox<Box>(top, heard);
    top.show();
    const QString text = QStringLiteral("9x\u00A6yn") + QString(1000, QLatin1Char('w'));
    box->Fill(text);
    QTextCursor caret = box->textCursor();
    caret.setPosition(900);
    box->setTextCursor(caret);
    box->setFocus();
    QApplication::processEvents();
    const QPoint at(5, 5);
    const int falls = box->cursorForPosition(at).position();
    const QString dropped(500, QLatin1Char('D'));
    ASSERT_TRUE(arriving::DropAtPoint(box.get(), at, dropped));
    QString expected = text;
    expected.insert(falls, dropped);
    EXPECT_EQ(box->toPlainText(), expected);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].change.position, falls);
    EXPECT_EQ(heard[0].change.removed, 0);
    EXPECT_EQ(heard[0].change.inserted, dropped);
    EXPECT_EQ(heard[0].now, expected);
}

}  // namespace

TEST(TrackedTextBoxDrop, TextDroppedDeepIntoALongTextGoesInWhereItWasLetGo) {
    {
        SCOPED_TRACE("QPlainTextEdit");
        DropDeepIntoALongText<QPlainTextEdit>();
    }
    {
        SCOPED_TRACE("QTextEdit");
        DropDeepIntoALongText<QTextEdit>();
    }
}

TEST(TrackedTextBoxDrop, ADropIsCutToTheRoomTheBoxHasLeft) {
    struct Case {
        const char* what;
        QString held, dropped, stored;
    };
    const Case cases[] = {
        {"room for two", QStringLiteral("0"), QStringLiteral("123456"), QStringLiteral("012")},
        {"no room", QStringLiteral("000"), QStringLiteral("1"), QStringLiteral("000")},
        {"a character outside the basic plane that does not fit whole", QStringLiteral("00"), QStringLiteral("\U0001F4DA"),
         QStringLiteral("00")},
        {"one that fits", QStringLiteral("0"), QStringLiteral("\U0001F4DA "), QStringLiteral("0\U0001F4DA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget top;
        top.resize(400, 300);
        std::vector<Heard> heard;
        auto box = SmallBox<QPlainTextEdit>(top, heard);
        box->SetMaxLength(3);
        top.show();
        box->Fill(c.held);
        box->moveCursor(QTextCursor::End);
        box->setFocus();
        QApplication::processEvents();
        arriving::DropAtPoint(box.get(), box->cursorRect().center(), c.dropped);
        EXPECT_EQ(box->toPlainText(), c.stored);
        EXPECT_EQ(heard.empty(), c.stored == c.held);
    }
}

// Ctrl+V and Shift+Insert with nothing on the clipboard, and a middle click
// with no X selection, in every kind of text box the windows have (the
// record's text boxes, a plain memo box and a rich one): the box keeps its
// text and the program goes on (Qt 6.4's box read the first format of a
// clipboard that had none and the program ended).  With text on the
// clipboard the same keys paste it.
TEST(TextBoxPasteOnDesktop, NothingOnTheClipboardPastesNothingAndEndsNothing) {
    QWidget top;
    top.resize(400, 200);
    std::vector<Heard> heard;
    std::vector<std::unique_ptr<QWidget>> keep;
    std::vector<std::pair<const char*, QWidget*>> boxes;
    auto tracked = SmallBox<QPlainTextEdit>(top, heard);
    boxes.push_back({"the record's text editor", tracked.get()});
    auto trackedRich = SmallBox<QTextEdit>(top, heard);
    boxes.push_back({"the record's content box", trackedRich.get()});
    keep.push_back(std::make_unique<QPlainTextEdit>(&top));
    boxes.push_back({"a memo box", keep.back().get()});
    keep.push_back(std::make_unique<QTextEdit>(&top));
    boxes.push_back({"a rich text box", keep.back().get()});
    top.show();
    const auto text = [](QWidget* w) {
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
        return qobject_cast<QTextEdit*>(w)->toPlainText();
    };
    for (auto [what, box] : boxes) {
        SCOPED_TRACE(what);
        if (auto* p = qobject_cast<QPlainTextEdit*>(box)) p->setPlainText(QStringLiteral("abc"));
        else qobject_cast<QTextEdit*>(box)->setPlainText(QStringLiteral("abc"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_TRUE(QApplication::clipboard()->supportsSelection()) << "an X server";
        QApplication::clipboard()->clear(QClipboard::Selection);
        QWidget* viewport = box->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        ASSERT_TRUE(viewport);
        QTest::mouseClick(viewport, Qt::MiddleButton, {}, viewport->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(text(box).toStdString(), "abc");
        QApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(text(box).toStdString(), "abcx");
    }
}
