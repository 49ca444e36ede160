// Draws the frame, the login dialog, the About box and the file dialog of
// 打开记录 (Qt's own, in Chinese) into PNG files.
// Usage: brelmio-screenshots OUTPUT_FOLDER
// Run it on the offscreen platform with a fresh BRELMIO_HOME and
// XDG_CONFIG_HOME (tools/screenshots.sh does).  The offscreen platform draws
// no window decorations, so the caption is painted above each window the
// way a title bar shows it.
#include "app/app_main.h"
#include "app/window_openers.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmLogin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <cstdio>

namespace {

QString g_out;

// The window with a title bar holding its caption.
QImage WithTitleBar(QWidget* w) {
    const QImage body = w->grab().toImage();
    const int bar = 28;
    QImage img(body.width() + 2, body.height() + bar + 1, QImage::Format_RGB32);
    img.fill(QColor(0x40, 0x5a, 0x80));
    QPainter p(&img);
    QFont f = QApplication::font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, img.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
    p.drawImage(1, bar, body);
    return img;
}

bool Save(const QImage& img, const char* name) {
    const QString path = g_out + "/" + QString::fromLatin1(name);
    const bool ok = img.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
    return ok;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// 文件 > 打开记录 with the real dialogs: the file dialog the program shows,
// drawn once it is up, then cancelled.  Any other modal window on the way is
// named and closed, so nothing waits for a click.
bool ShotOfFileDialog(MDIMainForm& frame) {
    // A few record files where the dialog opens.
    const QString folder = AppState().str_apppath + QStringLiteral("temp");
    QDir().mkpath(folder);
    for (const char* name : {"新书-2026.usl", "期刊.csl", "外文图书.usf"}) {
        QFile f(folder + "/" + QString::fromUtf8(name));
        if (f.open(QIODevice::WriteOnly)) f.write("00000nam  2200000   4500\x1e\x1d");
    }
    bool ok = false;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* dlg = qobject_cast<QFileDialog*>(modal); dlg && !seen) {
            seen = true;
            Settle();
            ok = Save(WithTitleBar(dlg), "filedialog-zh.png");
            dlg->reject();
            return;
        }
        std::fprintf(stderr, "closing %s: %s\n", modal->metaObject()->className(),
                     modal->windowTitle().toUtf8().constData());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) std::fprintf(stderr, "  %s\n", box->text().toUtf8().constData());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
    poll.start();
    QtPrompts real(&frame);
    UserPrompts* scripted = &Prompts();
    SetPrompts(&real);
    frame.mnuFileLoad->trigger();
    SetPrompts(scripted);
    poll.stop();
    if (!seen) std::fprintf(stderr, "the file dialog of 打开记录 did not show\n");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallAppWindowOpeners();
    if (argc < 2) {
        std::fprintf(stderr, "usage: brelmio-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    if (!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
        std::fprintf(stderr, "the font WenQuanYi Micro Hei (fonts-wqy-microhei) is not installed\n");
        return 1;
    }
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    // Qt's own texts in Chinese, as the program's start-up loads them.
    if (!InstallQtTranslations()) {
        std::fprintf(stderr, "Qt's Chinese translations (qt6-translations-l10n) are not installed\n");
        return 1;
    }
    ScriptedPrompts prompts;  // nothing may wait for a click here
    SetPrompts(&prompts);

    // A program folder with its local database and administrator.
    auto db = Database::Create(ProgramFolder() + kLocalDbFile);
    CreateLocalDatabaseSchema(*db);
    EnsureLocalAdministrator(*db, LocalAdminName(), LocalAdminPassword(), 1000);
    db->Close();

    bool ok = true;
    {
        MDIMainForm frame;
        if (!frame.Load()) {
            std::fprintf(stderr, "the frame did not load: %s\n", prompts.messages().join(" | ").toUtf8().constData());
            return 1;
        }
        frame.showMaximized();
        Settle();
        ok &= Save(WithTitleBar(&frame), "frame.png");

        // The same with the bar's first menu open (search window 1 is the
        // active child, so the bar shows its menus).
        QMenu* menu = frame.MenusInView().first();
        const QRect item = frame.menuBar()->actionGeometry(menu->menuAction());
        menu->popup(frame.menuBar()->mapToGlobal(item.bottomLeft()));
        Settle();
        QImage shot = WithTitleBar(&frame);
        {
            QPainter p(&shot);
            const QPoint at = frame.mapFromGlobal(menu->pos()) + QPoint(1, 28);
            p.drawImage(at, menu->grab().toImage());
        }
        menu->hide();
        ok &= Save(shot, "frame-menu.png");

        frmLogin& login = frmLogin::Instance();
        QTimer::singleShot(0, [&] {
            Settle();
            ok &= Save(WithTitleBar(&login), "login-local.png");
            login.done(QDialog::Rejected);
        });
        login.ShowModal(LoginMode::LocalEditing);
        frmLogin::ResetInstance();

        frmLogin& remote = frmLogin::Instance();
        remote.txtUserName()->setText(QStringLiteral("cataloguer"));
        remote.Label1()->setText(QStringLiteral("请输入") + QStringLiteral("联合目录") + QStringLiteral("的用户名和口令:"));
        QTimer::singleShot(0, [&] {
            Settle();
            ok &= Save(WithTitleBar(&remote), "login-remote.png");
            remote.done(QDialog::Rejected);
        });
        remote.ShowModal(LoginMode::Remote);
        frmLogin::ResetInstance();

        ok &= ShotOfFileDialog(frame);

        frmAbout about(&frame);
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 120; ++i) about.Timer1_Timer();
            Settle();
            ok &= Save(WithTitleBar(&about), "about.png");
            about.done(QDialog::Accepted);
        });
        about.exec();
    }
    EndProgram();  // closes the local database
    SetPrompts(nullptr);
    return ok ? 0 : 1;
}
