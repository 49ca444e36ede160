// The authority window's 另存为 through the program's own file dialog: the
// record's format offered first, a name typed without its ending saved
// under the chosen type's ending, and nothing shown after the save.
#include "formgf_test_support.h"
#include "../editor_ui/editor_input_support.h"

#include "authority/ui/Formgf.h"
#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

namespace {

class AuthoritySaveDialog : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        AuthorityWindowTest::SetUp();
        previous = SetPrompts(&qt);
        // Every message box is noted and closed.
        boxes = new QTimer;
        boxes->setInterval(10);
        QObject::connect(boxes, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shown << box->text();
            box->buttons().first()->click();
        });
        boxes->start();
    }
    void TearDown() override {
        delete boxes;
        SetPrompts(previous);
        AuthorityWindowTest::TearDown();
    }

    // Answers the save dialog: notes the types it offers, picks `type`,
    // types `name` into the name field and clicks 保存.
    void AnswerSaveDialog(const QString& type, const QString& name) {
        AnswerModal<QFileDialog>(
            [this, type, name](QFileDialog& dlg) {
                offered = dlg.nameFilters();
                firstSelected = dlg.selectedNameFilter();
                dlg.setDirectory(TestTempDir());
                dlg.selectNameFilter(type);
                auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_TRUE(edit && buttons && buttons->button(QDialogButtonBox::Save));
                edit->setText(name);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
            },
            IfLeftOpen::AnswerAgain);
    }

    QtPrompts qt;
    UserPrompts* previous = nullptr;
    QTimer* boxes = nullptr;
    QStringList shown;
    QStringList offered;
    QString firstSelected;
};

}  // namespace

// 文件 › 另存为 on a CNMARC authority record: the dialog opens on the CNMARC
// types; "gf_test" with "cnmarc record unicode Text" is saved as
// gf_test.csu (UTF-16 with its mark), and no box follows.
TEST_F(AuthoritySaveDialog, ANameWithoutEndingTakesTheChosenTypeAndNothingIsShown) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    const QString unicodeType = "cnmarc record unicode Text (*.csu)";
    AnswerSaveDialog(unicodeType, "gf_test");
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->Menu("mnuFile"), "另存为"));
    const QString path = TestTempDir() + "/gf_test.csu";
    // The dialog was answered and the save is over: no modal is left up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty() && QFile::exists(path) && !QApplication::activeModalWidget(); }, kWaitLimitMs))
        << shown.join('/').toStdString();

    ASSERT_GE(offered.size(), 2);
    EXPECT_EQ(offered.mid(0, 2), (QStringList{"cnmarc record simple Text (*.csl)", unicodeType}));
    EXPECT_EQ(firstSelected, "cnmarc record simple Text (*.csl)");
    ASSERT_TRUE(QFile::exists(path)) << shown.join('/').toStdString();
    EXPECT_FALSE(QFile::exists(TestTempDir() + "/gf_test"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    EXPECT_TRUE(text.contains("鲁迅"));
    EXPECT_TRUE(text.endsWith(QChar(0x1D)));
    // Nothing is said about the save.
    EXPECT_TRUE(shown.isEmpty()) << shown.join('/').toStdString();
}
