// An exception that a window's handler lets escape ends at the application
// object's dispatch: it is reported as a handler's error is (number and
// text, in a message box), and the window, its record and the local
// database stay as they were, with the window still taking keys.
#include "cell_editing_support.h"
#include "modal_answer.h"
#include "thrown_through_qt.h"
#include "ui_input.h"

#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>

#include <stdexcept>

using celltest::CellEditing;
using celltest::kHongloumeng;

namespace {

// A handler of the grid's mouse presses that throws once, when armed.
class ThrowingClickHandler : public QObject {
public:
    std::function<void()> throwIt;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && throwIt) {
            auto once = std::move(throwIt);
            throwIt = nullptr;
            once();
        }
        return false;
    }
};

QStringList Fields(const colfield& record) {
    QStringList out;
    for (int i = 1; i <= record.count(); ++i)
        out << record.Item(i).id + QLatin1Char('/') + record.Item(i).indicator + QLatin1Char('/') + record.Item(i).content;
    return out;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EventGuard : public CellEditing {};

}  // namespace

TEST_F(EventGuard, AnErrorThrownByAClickHandlerIsShownAndTheWindowGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> throwIt;
        QString shown;  // the text of the box
    };
    const std::vector<Case> cases = {
        {"numbered run-time error", [] { throw RuntimeError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); },
         QStringLiteral("错误 9：Subscript out of range")},
        {"known number", [] { throw RuntimeError(ErrNo::FileNotFound, QStringLiteral("File not found")); },
         QStringLiteral("文件没找到")},
        {"other exception", [] { throw std::runtime_error("bad cell"); }, QStringLiteral("bad cell")},
    };
    {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
    }
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    QtPrompts boxes;
    UserPrompts* previous = SetPrompts(&boxes);
    ThrowingClickHandler handler;
    C()->viewport()->installEventFilter(&handler);
    const QString dbPath = ProgramFolder() + kLocalDbFile;
    const QByteArray dbBefore = FileBytes(dbPath);
    ASSERT_FALSE(dbBefore.isEmpty());
    auto* app = GuardedApplication::guarded();
    ASSERT_TRUE(app) << "the test program's application object is the program's";
    app->ResetCaught();

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QStringList fieldsBefore = Fields(w->state.Mcolfield_allRecord);
        const int rowsBefore = G().Rows();
        QString shown;
        AnswerModal<QMessageBox>([&](QMessageBox& box) {
            shown = box.text();
            ASSERT_FALSE(box.buttons().isEmpty());
            QTest::mouseClick(box.buttons().first(), Qt::LeftButton);
        });
        handler.throwIt = c.throwIt;
        // The click that reaches the throwing handler: the box, answered.
        InputThatThrows(C()->viewport(), [&] { ClickCell(Row("200"), 5); });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(app->caughtCount(), n);
        EXPECT_FALSE(handler.throwIt) << "the handler ran";
        // Nothing changed: the window is up, record and rows as they were.
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(Fields(w->state.Mcolfield_allRecord), fieldsBefore);
        EXPECT_EQ(G().Rows(), rowsBefore);

        // The window still takes clicks and keys: 210's content, typed into.
        const int r = Row("210");
        ClickCell(r, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line) << "a click on a content cell opens it";
        line->end(false);
        PressKey(line, Qt::Key_X);
        PressKey(C()->EditorWidget() ? C()->EditorWidget() : C(), Qt::Key_Return);
        QApplication::processEvents();
        bool found = false;
        for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i) {
            const field& f = w->state.Mcolfield_allRecord.Item(i);
            if (f.id == "210") {
                found = true;
                EXPECT_EQ(f.content, "|a北京|c人民文学出版社|d1982" + QString(n, QLatin1Char('x')));
            }
        }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(FileBytes(dbPath), dbBefore) << "the local database is untouched";
    C()->viewport()->removeEventFilter(&handler);
    SetPrompts(previous);
}
