// The answer a window test gives a modal dialog (common/modal_answer.h):
// a dialog its answer leaves open is answered again when the test asks for
// that, and otherwise ends in a failure that names it instead of a hang.
#include "modal_answer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>

namespace {

// A dialog that an answer closes only on its `closingAnswer`-th call.
struct Stubborn {
    QDialog dialog;
    int answers = 0;
    explicit Stubborn(int closingAnswer) : m_closingAnswer(closingAnswer) {
        dialog.setWindowTitle(QStringLiteral("下载"));
    }
    void Answer(QDialog& d) {
        EXPECT_EQ(&d, &dialog);
        if (++answers == m_closingAnswer) d.accept();
    }

private:
    int m_closingAnswer;
};

TEST(ModalAnswers, AnAnswerAskedToComeAgainIsGivenUntilTheDialogCloses) {
    Stubborn s(3);
    AnswerModal<QDialog>([&](QDialog& d) { s.Answer(d); }, IfLeftOpen::AnswerAgain);
    EXPECT_EQ(s.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(s.answers, 3);
    // Closed, the dialog is answered no more when it shows again.
    QTimer::singleShot(300, &s.dialog, &QDialog::reject);
    EXPECT_EQ(s.dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(s.answers, 3);
}

TEST(ModalAnswers, ADialogItsAnswerLeftOpenFailsTheTestAndIsRejected) {
    struct Case {
        IfLeftOpen ifLeftOpen;
        const char* said;
    } cases[] = {
        {IfLeftOpen::Wait, "the modal QDialog \"下载\" was answered 1 time and is still open 400 ms later; it is rejected"},
        {IfLeftOpen::AnswerAgain, "the modal QDialog \"下载\" was answered "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ifLeftOpen));
        Stubborn s(0);  // no answer closes it
        AnswerModal<QDialog>([&](QDialog& d) { s.Answer(d); }, c.ifLeftOpen, 400);
        int result = -1;
        EXPECT_NONFATAL_FAILURE(result = s.dialog.exec(), c.said);
        EXPECT_EQ(result, QDialog::Rejected);
        if (c.ifLeftOpen == IfLeftOpen::Wait) EXPECT_EQ(s.answers, 1);
        else EXPECT_GT(s.answers, 1);
    }
}

}  // namespace
