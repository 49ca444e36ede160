// Qt's own dialogs in Chinese: the start-up step that loads Qt's
// translations, seen through the texts of real message boxes and of the
// non-native file and colour dialogs the program shows.
#include "app/app_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <functional>

namespace {

// True as soon as one UTF-16 unit lies in U+4E00 to U+9FFF, so "确定(&O)" counts in spite of its
// Latin part. Chinese punctuation lies outside that range and empty text gives false.
bool HasHan(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// Builds a new box on each call, so the text comes from the translators installed at that moment.
// Only the four buttons set here exist; another value would make button() return null.
QString MessageButton(QMessageBox::StandardButton which) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    return box.button(which)->text();
}

// Finds the label by the object name Qt gives it inside its own dialog, which is why the native
// dialog is turned off. A missing label gives text such as "<no lookInLabel>", which holds no Han
// character and so fails the Chinese pass readably.
QString FileDialogLabel(const char* name) {
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    auto* label = dlg.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

QString FileDialogButton(QDialogButtonBox::StandardButton which) {
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The open mode gives the box an Open button; in save mode a Save button would stand in its
    // place.
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = dlg.findChild<QDialogButtonBox*>();
    QPushButton* b = box ? box->button(which) : nullptr;
    return b ? b->text() : QStringLiteral("<no button>");
}

// The labels of the colour dialog, in order.
QString ColourDialogLabels() {
    QColorDialog dlg;
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    QStringList texts;
    // Blank labels are dropped. The rest are joined into one text, so a single translated label is
    // enough for HasHan.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (!l->text().trimmed().isEmpty()) texts << l->text();
    return texts.join(QLatin1Char('|'));
}

class QtTranslations : public testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, while TearDown still runs and then finds
        // no translator to delete.
        const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
        if (!QFile::exists(file)) GTEST_SKIP() << "Qt's Chinese translations are not installed: " << file.toStdString();
    }
    // The translator stays with the application object; later tests in the
    // same process see Qt's English again.
    void TearDown() override {
        // Deleting a translator also removes it from the application. findChildren returns a list
        // of its own, so deleting the children while walking it is fine.
        for (QTranslator* t : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) delete t;
    }
};

TEST_F(QtTranslations, StartUpStepTurnsQtsDialogTextsChinese) {
    // Each probe is a function, not a text, so the same dialogs can be built once before and once
    // after the translator is installed.
    struct Probe {
        const char* what;
        std::function<QString()> text;
    } probes[] = {
        {"message box OK", [] { return MessageButton(QMessageBox::Ok); }},
        {"message box Cancel", [] { return MessageButton(QMessageBox::Cancel); }},
        {"message box Yes", [] { return MessageButton(QMessageBox::Yes); }},
        {"message box No", [] { return MessageButton(QMessageBox::No); }},
        {"file dialog look in", [] { return FileDialogLabel("lookInLabel"); }},
        {"file dialog file name", [] { return FileDialogLabel("fileNameLabel"); }},
        {"file dialog file type", [] { return FileDialogLabel("fileTypeLabel"); }},
        {"file dialog Open", [] { return FileDialogButton(QDialogButtonBox::Open); }},
        {"file dialog Cancel", [] { return FileDialogButton(QDialogButtonBox::Cancel); }},
        {"colour dialog labels", [] { return ColourDialogLabels(); }},
    };
    // The English texts must be taken before the install step; they are kept in probe order, so
    // english[i] belongs to probes[i].
    QStringList english;
    for (const Probe& p : probes) {
        english << p.text();
        EXPECT_FALSE(HasHan(english.last())) << p.what << ": " << english.last().toStdString();
    }

    ASSERT_TRUE(InstallQtTranslations());
    for (int i = 0; i < int(std::size(probes)); ++i) {
        const QString chinese = probes[i].text();
        EXPECT_TRUE(HasHan(chinese)) << probes[i].what << ": " << chinese.toStdString();
        EXPECT_NE(chinese, english[i]) << probes[i].what;
    }
    EXPECT_EQ(MessageButton(QMessageBox::Ok), "确定");
    EXPECT_EQ(MessageButton(QMessageBox::Cancel), "取消");

    // Start-up may run the step again: still one translator, still Chinese.
    ASSERT_TRUE(InstallQtTranslations());
    // The translators are direct children of the application, so a second one left by the repeated
    // step would make this 2.
    EXPECT_EQ(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(MessageButton(QMessageBox::Ok), "确定");
}

}  // namespace
