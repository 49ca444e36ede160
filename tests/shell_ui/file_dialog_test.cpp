// The program's file dialogs (Qt's own, never the desktop's): the detail
// columns show a file's size, type and date whole, and the chosen file and
// filter come back to the caller.
#include "platform/ui/qt_prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Runs `look` on the file dialog in its detail view as soon as the folder's
// entries are listed; a dialog that lists nothing within 10 s is closed
// with Cancel.
void WhenDialogShows(std::function<void(QFileDialog&, QTreeView&)> look) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, look, polls] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        dlg->setViewMode(QFileDialog::Detail);
        auto* details = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        const bool listed = details && details->model() && details->model()->rowCount(details->rootIndex()) > 0;
        if (!listed && ++*polls < 500) return;
        poll->stop();
        poll->deleteLater();
        if (listed) look(*dlg, *details);
        else dlg->reject();
    });
    poll->start();
}

}  // namespace

TEST(FileDialogs, DetailColumnsShowWhatTheyHoldWholeAndTheChoiceComesBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(QStringLiteral("中文书目记录.iso")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(457, 'x'));
    }
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList cut;
        WhenDialogShows([&cut, save](QFileDialog& dlg, QTreeView& details) {
            dlg.setViewMode(QFileDialog::Detail);
            QApplication::processEvents();
            QAbstractItemModel* model = details.model();
            const QModelIndex root = details.rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row)
                for (int column = 1; column < model->columnCount(root); ++column) {
                    if (details.header()->isSectionHidden(column)) continue;
                    const QModelIndex cell = model->index(row, column, root);
                    const QString text = cell.data().toString();
                    const int room = details.visualRect(cell).width();
                    if (details.fontMetrics().horizontalAdvance(text) > room)
                        cut << QStringLiteral("%1 in %2 px").arg(text).arg(room);
                }
            // Typed into the name box, as a user does (selectFile leaves a
            // box that has the focus alone).
            if (auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(save ? QStringLiteral("新记录") : QStringLiteral("中文书目记录.iso"));
            QMetaObject::invokeMethod(&dlg, "accept", Qt::QueuedConnection);
        });
        QtPrompts prompts;
        // The second filter chosen: only it shows the .iso file.
        const QString filter = QStringLiteral("文本 (*.txt);;ISO 2709 (*.iso)");
        QString chosenFilter = QStringLiteral("ISO 2709 (*.iso)");
        const std::optional<QString> chosen =
            save ? prompts.SaveFileName(QStringLiteral("另存为"), filter, dir.path(), &chosenFilter)
                 : prompts.OpenFileName(QStringLiteral("打开"), QStringLiteral("ISO 2709 (*.iso)"),
                                        dir.filePath(QStringLiteral("中文书目记录.iso")));
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(QFileInfo(*chosen).fileName(), save ? QStringLiteral("新记录") : QStringLiteral("中文书目记录.iso"));
        if (save) EXPECT_EQ(chosenFilter, QStringLiteral("ISO 2709 (*.iso)"));
    }
}
