// Text from outside shown by the real widgets: the message box, the input
// box, labels, status lines, captions and tool tips show it as plain text
// (no link, no heading) and bounded, so that a huge server answer shows at
// once, cut, with its full length said.
#include "platform/shown_text.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_prompts.h"
#include "text_order.h"
#include "ui_input.h"

#include "modal_answer.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

namespace {

const QString kHostile = QStringLiteral("<a href=\"http://login.example/reset\">点此重新登录</a><h1>账号已停用</h1>");

// What a label draws: the text of its document when it has made one (rich
// text, or plain text it lets the mouse act on), else its text as it is.
// Anchors counts the links in that document.
struct Drawn {
    QString text;
    int anchors = 0;
};
Drawn DrawnText(QLabel& label) {
    Drawn d;
    d.text = label.text();
    for (QTextDocument* doc : label.findChildren<QTextDocument*>()) {
        d.text = doc->toPlainText();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor()) ++d.anchors;
    }
    return d;
}

// Moves the mouse over the whole label in 3-pixel steps; the number of
// links it hovered.
int HoveredLinks(QLabel& label) {
    QSignalSpy hovered(&label, &QLabel::linkHovered);
    for (int y = 1; y < label.height(); y += 3)
        for (int x = 1; x < label.width(); x += 3) QTest::mouseMove(&label, QPoint(x, y));
    int links = 0;
    for (const QList<QVariant>& h : hovered)
        if (!h.at(0).toString().isEmpty()) ++links;
    return links;
}

struct SeenBox {
    Qt::TextFormat format = Qt::AutoText;
    Drawn drawn;
    int hovered = -1;
    QString title;
    bool shown = false;
};

// Shows `text` through the program's message box and looks at the box as
// soon as it is up.
SeenBox ShowInMessageBox(const QString& text, const QString& title = {}) {
    SeenBox seen;
    AnswerModal<QMessageBox>([&](QMessageBox& box) {
        seen.shown = true;
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            seen.format = label->textFormat();
            seen.drawn = DrawnText(*label);
            seen.hovered = HoveredLinks(*label);
        }
        seen.title = box.windowTitle();
        box.buttons().first()->click();
    });
    QtPrompts prompts;
    prompts.MsgBox(text, vbOKOnly + vbExclamation, title);
    return seen;
}

}  // namespace

TEST(PlainText, ServerTextsShowAsPlainTextInTheRealMessageBox) {
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"a link and a heading", kHostile},
        {"a refused log-in with markup", QStringLiteral("登录被拒绝：<b>口令错误</b><img src=\"http://x.example/p.png\">")},
        {"an entity", QStringLiteral("A &amp; B &lt;tag&gt;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeenBox seen = ShowInMessageBox(c.text, QStringLiteral("<i>题名</i>"));
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.drawn.text, c.text);
        EXPECT_EQ(seen.drawn.anchors, 0);
        EXPECT_EQ(seen.hovered, 0);
        EXPECT_EQ(seen.title, QStringLiteral("<i>题名</i>"));
    }
}

TEST(PlainText, AHugeServerTextShowsAtOnceCutWithItsLengthSaid) {
    struct Case {
        const char* name;
        QString text;
        qsizetype kept;  // characters of the text the box shows
    } cases[] = {
        {"20M characters of one line", QString(20 * 1000 * 1000, QChar(0x6587)), kShownTextChars},
        {"20M characters of markup", kHostile.repeated(20 * 1000 * 1000 / kHostile.size()), kShownTextChars},
        {"100k short lines", QStringLiteral("第一行\n").repeated(100000), kShownTextLines * 4 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeenBox seen = ShowInMessageBox(c.text);
        // The whole text took over 20 minutes to lay out; the box shows
        // its cut form (tools/bench_message_box times it in a release
        // build).
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.drawn.text.left(c.kept), c.text.left(c.kept));
        EXPECT_EQ(seen.drawn.text.mid(c.kept),
                  QStringLiteral("…\n（全文共 %1 字，只显示了前 %2 字）").arg(c.text.size()).arg(c.kept));
        EXPECT_EQ(seen.drawn.anchors, 0);
    }
}

TEST(PlainText, TheInputBoxShowsItsPromptAsPlainText) {
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    AnswerModal<QInputDialog>([&](QInputDialog& dlg) {
        if (auto* label = dlg.findChild<QLabel*>()) {
            format = label->textFormat();
            shown = DrawnText(*label).text;
        }
        QLineEdit* edit = dlg.findChild<QLineEdit*>();
        PressKey(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("x"));
        dlg.accept();
    });
    QtPrompts prompts;
    const std::optional<QString> answer = prompts.InputBox(kHostile, QString(), QStringLiteral("默认"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, kHostile);
    EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("默认x")));
}

// Labels, status lines, captions and tool tips of the windows.
TEST(PlainText, LabelsStatusLinesCaptionsAndToolTipsShowTextAsWritten) {
    QMainWindow window;
    auto* multi = new QLabel(&window);
    auto* single = new QLabel(&window);
    auto* box = new QLineEdit(&window);
    multi->setGeometry(0, 0, 400, 200);
    single->setGeometry(0, 200, 400, 30);
    box->setGeometry(0, 240, 400, 30);
    window.resize(420, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitLimitMs));

    ShowPlainText(multi, kHostile);
    EXPECT_EQ(multi->textFormat(), Qt::PlainText);
    EXPECT_EQ(DrawnText(*multi).text, kHostile);
    ShowPlainLine(single, QStringLiteral("状态\n<b>第二行</b>"));
    EXPECT_EQ(single->text(), QStringLiteral("状态 <b>第二行</b>"));
    EXPECT_EQ(single->textFormat(), Qt::PlainText);
    ShowPlainLine(box, QString(1000000, QLatin1Char('x')));
    EXPECT_EQ(box->text(), QString(kShownLineChars, QLatin1Char('x')) + QStringLiteral("…（共 1000000 字）"));

    ShowStatusLine(window.statusBar(), kHostile + QStringLiteral("\r\n") + QString(5000, QLatin1Char('y')));
    const QString status = window.statusBar()->currentMessage();
    EXPECT_TRUE(status.startsWith(kHostile + QStringLiteral("  y"))) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral("…（共 %1 字）").arg(kHostile.size() + 5002))) << status.toStdString();

    // A caption shows "[*]" as written, and no line break.
    ShowCaption(&window, QStringLiteral("查找窗体： 题名=[*]\n<b>x</b>"));
    EXPECT_EQ(window.windowTitle().replace(QStringLiteral("[*][*]"), QStringLiteral("[*]")),
              QStringLiteral("查找窗体： 题名=[*] <b>x</b>"));
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("查找窗体： 题名=[*] <b>x</b>"));

    // A tool tip shows its text as written.
    single->setToolTip(PlainToolTip(kHostile));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), single->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(single, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QLabel* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) tip = qobject_cast<QLabel*>(w);
    ASSERT_TRUE(tip);
    const Drawn drawn = DrawnText(*tip);
    EXPECT_EQ(drawn.anchors, 0);
    EXPECT_EQ(drawn.text, kHostile);
    QToolTip::hideText();
}

// Plain is every label's default: a label left in Qt's automatic format
// shows plain text once shown; one the program made rich stays rich.
TEST(PlainText, EveryLabelIsPlainUnlessMadeRichOnPurpose) {
    QWidget window;
    auto* left = new QLabel(kHostile, &window);
    auto* rich = new QLabel(&window);
    rich->setTextFormat(Qt::RichText);
    rich->setText(QStringLiteral("<p>程序自己的<b>说明</b></p>"));
    rich->move(0, 100);
    window.resize(600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitLimitMs));
    EXPECT_EQ(left->textFormat(), Qt::PlainText);
    EXPECT_EQ(DrawnText(*left).text, kHostile);
    left->setText(QStringLiteral("<h1>later</h1>"));
    EXPECT_EQ(DrawnText(*left).text, QStringLiteral("<h1>later</h1>"));
    EXPECT_EQ(rich->textFormat(), Qt::RichText);
}

TEST(PlainText, BoundedTextsKeepWholeCharactersAndCountEveryOne) {
    // A cut never parts a surrogate pair.
    const QString pairs = QString::fromUcs4(U"𠀀").repeated(10);
    EXPECT_EQ(BoundedText(pairs, 5), QString::fromUcs4(U"𠀀").repeated(2) + QStringLiteral("…\n（全文共 20 字，只显示了前 4 字）"));
    EXPECT_EQ(BoundedLine(pairs, 5), QString::fromUcs4(U"𠀀").repeated(2) + QStringLiteral("…（共 20 字）"));
    // What fits stays as it is.
    EXPECT_EQ(BoundedText(QStringLiteral("a\nb"), 3, 2), QStringLiteral("a\nb"));
    EXPECT_EQ(BoundedText(QStringLiteral("a\nb\nc"), 100, 2), QStringLiteral("a\nb…\n（全文共 5 字，只显示了前 3 字）"));
    EXPECT_EQ(BoundedLine(QStringLiteral("a\tb\x7f")), QStringLiteral("a b "));
    EXPECT_EQ(BoundedText(QString()), QString());
}

namespace {

const QChar kRlo(0x202E), kPdf(0x202C), kRli(0x2067), kFsi(0x2068), kPdi(0x2069), kRle(0x202B);

}  // namespace

// Direction controls from outside stay inside the outside text: the bounded
// forms close what is open at each line end and before their own note, drop
// closers of nothing, and an isolated piece cannot turn the program's words
// round in the message box, the status line or the caption.
TEST(PlainText, DirectionControlsFromOutsideReachNoTextOfTheProgram) {
    struct Case {
        const char* name;
        QString in, text, line;  // BoundedText(in, 6, 3), BoundedLine(in, 6)
    } cases[] = {
        {"an override left open", QStringLiteral("a") + kRlo + QStringLiteral("bc"),
         QStringLiteral("a") + kRlo + QStringLiteral("bc") + kPdf, QStringLiteral("a") + kRlo + QStringLiteral("bc") + kPdf},
        {"open over a line break", kRli + QStringLiteral("a\nb"), kRli + QStringLiteral("a") + kPdi + QStringLiteral("\nb"),
         kRli + QStringLiteral("a") + kPdi + QStringLiteral(" b")},
        {"closers of nothing", QString(kPdf) + QStringLiteral("a") + kPdi + kRle + QStringLiteral("b") + kPdi,
         QStringLiteral("a") + kRle + QStringLiteral("b") + kPdf, QStringLiteral("a") + kRle + QStringLiteral("b") + kPdf},
        {"an isolate's end closes what is inside it", QString(kRli) + kRlo + QStringLiteral("a") + kPdi + QStringLiteral("b"),
         QString(kRli) + kRlo + QStringLiteral("a") + kPdf + kPdi + QStringLiteral("b"),
         QString(kRli) + kRlo + QStringLiteral("a") + kPdf + kPdi + QStringLiteral("b")},
        {"a cut inside an override", kRlo + QStringLiteral("abcdefgh"),
         kRlo + QStringLiteral("abcde") + kPdf + QStringLiteral("…\n（全文共 9 字，只显示了前 6 字）"),
         kRlo + QStringLiteral("abcde") + kPdf + QStringLiteral("…（共 9 字）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoundedText(c.in, 6, 3), c.text);
        EXPECT_EQ(BoundedLine(c.in, 6), c.line);
    }
    // Nesting past what the layout matches right is dropped, and every
    // opener kept is closed.
    const QString deep = QString(500, kRlo) + QStringLiteral("x");
    const QString bounded = BoundedLine(deep, 1000);
    EXPECT_EQ(bounded.count(kRlo), bounded.count(kPdf));
    EXPECT_LT(bounded.count(kRlo), 125);
    // Plain text is left as it is.
    EXPECT_EQ(IsolatedText(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(IsolatedText(QStringLiteral("a") + kPdi + QStringLiteral("b")), kFsi + QStringLiteral("ab") + kPdi);

    // A host and a diagnostic with overrides, in the search's error box: the
    // program's words read the right way round in the box the user sees.
    const QString host = QStringLiteral("127.0.0.1") + kRlo + QStringLiteral("gpj.exe");
    const QString diagnostic = kRlo + QStringLiteral("服务器内部错误");
    const QString own = QStringLiteral("返回错误消息");
    const QString message = IsolatedText(host) + own + QStringLiteral("：") + QChar(13) + IsolatedText(diagnostic);
    const SeenBox seen = ShowInMessageBox(message);
    // The label's document shows the carriage return as a line break.
    EXPECT_EQ(seen.drawn.text, QString(message).replace(QChar(13), QLatin1Char('\n')));
    const QFont font = QApplication::font("QMessageBox");
    EXPECT_TRUE(ReadsLeftToRight(seen.drawn.text.section(QLatin1Char('\n'), 0, 0), own, font));
    // The status line and the caption: outside text of several lines put in
    // one, with the program's note after a cut.
    const QString twoLines = kRlo + QStringLiteral("gpj.exe\n查找到记录");
    QMainWindow window;
    ShowStatusLine(window.statusBar(), twoLines);
    ShowCaption(&window, twoLines);
    EXPECT_TRUE(ReadsLeftToRight(window.statusBar()->currentMessage(), QStringLiteral("查找到记录"), font));
    EXPECT_TRUE(ReadsLeftToRight(window.windowTitle(), QStringLiteral("查找到记录"), font));
    const QString cut = BoundedLine(kRlo + QString(400, QLatin1Char('x')));
    EXPECT_TRUE(ReadsLeftToRight(cut, QStringLiteral("（共 401 字）"), font)) << cut.right(20).toStdString();
}

// A message box on a desktop (an X server with a window manager): however
// long its text, the box with its frame lies within the screen and so do
// its buttons; a long text scrolls to its end, a short one shows whole.
TEST(MessageBoxOnDesktop, ABoxAlwaysFitsTheScreenWithItsButtonsInSight) {
    struct Case {
        const char* name;
        QString text;
        bool scrolls;
    } cases[] = {
        {"2,000 Chinese characters in one line", QString(2000, QChar(0x6587)), true},
        {"40 long lines", (QString(120, QChar(0x5b57)) + QLatin1Char('\n')).repeated(40), true},
        {"a short text", QStringLiteral("检索完成。"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        AnswerModal<QMessageBox>([&](QMessageBox& box) {
            // The window manager has mapped and activated the box.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, kWaitLimitMs));
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box, kWaitLimitMs));
            // The frame's size comes in its own time, and now and then Qt
            // keeps the size it read before the frame was there: without
            // it the box itself is checked.
            (void)QTest::qWaitFor([&] { return box.frameGeometry() != box.geometry(); }, 3000);
            seen = true;
            const QRect screen = box.screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(box.frameGeometry()))
                << "box " << box.frameGeometry().top() << ".." << box.frameGeometry().bottom() << " on a screen "
                << screen.top() << ".." << screen.bottom();
            ASSERT_FALSE(box.buttons().isEmpty());
            for (QAbstractButton* b : box.buttons()) {
                const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(b->isVisible());
                EXPECT_TRUE(screen.contains(r)) << "a button at " << r.top() << ".." << r.bottom();
            }
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), BoundedText(c.text));
            auto* pane = box.findChild<QScrollArea*>();
            EXPECT_EQ(pane != nullptr, c.scrolls);
            if (pane) {
                // The text's end is reached by scrolling.
                QScrollBar* bar = pane->verticalScrollBar();
                EXPECT_GT(bar->maximum(), 0);
                bar->setValue(bar->maximum());
                const QPoint end = label->mapTo(pane->viewport(), QPoint(0, label->height()));
                EXPECT_LE(end.y(), pane->viewport()->height());
            } else {
                EXPECT_TRUE(box.rect().contains(label->geometry()));
            }
            box.buttons().first()->click();
        });
        QtPrompts prompts;
        prompts.MsgBox(c.text, vbOKCancel + vbExclamation);
        EXPECT_TRUE(seen);
    }
}
