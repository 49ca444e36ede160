// A cataloguer's journey through the program on the demo set-up: settings,
// local databases and templates as the settings generator writes them, the
// demo union catalogue server (demo_cn, demo_us, demo_gf) where every default
// host points, the frame loaded as at start-up with its search window.
//
// Each row of the table is one command of one window that talks to a server
// or writes a file.  The row gets there as a cataloguer does (a title typed
// into the query dialog, a row clicked), gives the command by its menu item,
// toolbar key or Ctrl key, and answers every box, question and dialog with
// Enter as it opens (the offered button, the offered options, the offered
// file name).  It checks that the command ends in its success message and
// that its result is where it belongs: the file written and read back, the
// row in the local database, the record on the server.
// The notification window shows a web page: the engine's switches for a
// test program.
#define BRELMIO_WEB_TEST_MAIN
#include "web_service_peer.h"

#include "../search/session_test_support.h"

#include "app/app_wiring.h"
#include "authority/ui/Formgf.h"
#include "default_answers.h"
#include "editorwindow/ui/Formbm.h"
#include "modal_answer.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "query/ui/frmQuery.h"
#include "query/ui/query_value_cell.h"
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/record_file_charset.h"
#include "search/search_session.h"
#include "searchwindow/search_rows.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "search_window_widgets.h"
#include "seed/seed_defaults.h"
#include "test_env.h"
#include "ui_frame.h"
#include "ui_input.h"
#include "wait_limits.h"
#include "z_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

using namespace swtest;

namespace {

// How long a step may take on a loaded machine.
constexpr int kStepMs = 60000;

const QString kTitle = QStringLiteral("红楼梦");
const QString kAuthor = QStringLiteral("曹雪芹");

class Journey;

// One row of the table: the window, the command as the window names it, the
// success it ends in, and the journey that gives the command and checks its
// result.
struct JourneyRow {
    const char* name;  // the test's name
    const char* window;
    const char* command;
    const char* success;
    std::function<void(Journey&)> run;
};

void PrintTo(const JourneyRow& row, std::ostream* os) { *os << row.window << " › " << row.command; }

// The records of a record file as the program reads one (its character set
// by its name and bytes, the format given).
QList<colfield> ReadRecordFile(const QString& path, const QString& marctype) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    const RecordFileEncoding encoding = DetectRecordFileEncoding(path, all.left(3));
    QList<colfield> out;
    if (encoding.unitWidth == 2) {
        // UCS-2: the records end in 1D 00.
        QByteArray record;
        for (qsizetype i = encoding.start; i + 1 < all.size(); i += 2) {
            record.append(all[i]).append(all[i + 1]);
            if (all[i] == '\x1D' && all[i + 1] == 0) {
                out << ParseIso2709Record(encoding.charset, marctype, 0, record);
                record.clear();
            }
        }
        return out;
    }
    for (const QByteArray& record : all.mid(encoding.start).split('\x1D')) {
        if (record.trimmed().isEmpty()) continue;
        const QByteArray whole = record + '\x1D';
        out << ParseIso2709Record(RecordFileRecordCharset(encoding, marctype, whole, true), marctype, 0, whole);
    }
    return out;
}

// The text of every field of a record, one line a field.
QString RecordText(const colfield& r) {
    QStringList lines;
    for (int i = 1; i <= r.count(); ++i) lines << r.Item(i).id + QLatin1Char(' ') + r.Item(i).content;
    return lines.join(QLatin1Char('\n'));
}

class Journey : public testing::TestWithParam<JourneyRow> {
public:
    void SetUp() override {
        SeedOptions options;
        options.passwordIterations = 1;
        SeedDefaults(options);
        ASSERT_TRUE(server.start({QStringLiteral("--demo")}));
        // The one change to the default set-up: the demo answers on a free port.
        for (const char* host : {"UnionCN", "UnionUS", "UnionGF", "Union"})
            SaveSetting(kAppMain, QStringLiteral("Hosts\\") + QLatin1String(host), QStringLiteral("port"),
                        QString::number(server.port()));
        WireApplication();
        answers = std::make_unique<DefaultAnswers>();
        frame = ShowLoadedFrame(QSize(1200, 800));
        ASSERT_TRUE(frame);
        // The frame is the active window, as after start-up: keys go where
        // the focus is.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        QApplication::processEvents();
        ASSERT_TRUE(SearchWindow());
    }
    void TearDown() override {
        frame.reset();
        answers.reset();
        UnwireApplication();
        AppState().db_local.reset();
    }

    // ---- windows

    template <typename W>
    QList<W*> Windows() const {
        QList<W*> out;
        for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<W*>(sub->widget())) out << w;
        return out;
    }
    // The frame's first search window.
    frmqueryresult* SearchWindow() const { return Windows<frmqueryresult>().value(0); }
    // Makes `w` the frame's active window, its menus in the frame's bar.
    void Activate(QWidget* w) {
        // The frame active again, as the window manager leaves it after a box.
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
            if (sub->widget() == w) frame->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
    }

    // ---- input

    // Chooses `item` in the frame's menu bar as a person does: a click on
    // its menu's title, then on each submenu and the item.
    void ClickMenuItem(QAction* item) {
        ASSERT_TRUE(item);
        QList<QMenu*> path;
        for (QAction* a = item; a;) {
            QMenu* holder = nullptr;
            for (QObject* o : a->associatedObjects())
                if ((holder = qobject_cast<QMenu*>(o))) break;
            if (!holder) break;
            path.prepend(holder);
            a = holder->menuAction();
        }
        ASSERT_FALSE(path.isEmpty()) << item->objectName().toStdString();
        QMenuBar* bar = frame->menuBar();
        const QRect title = bar->actionGeometry(path.first()->menuAction());
        ASSERT_TRUE(title.isValid()) << "the menu of " << item->objectName().toStdString() << " is not in the frame's bar";
        QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
        for (int i = 0; i < path.size(); ++i) {
            QMenu* m = path[i];
            ASSERT_TRUE(QTest::qWaitFor([m] { return m->isVisible(); }, kWaitLimitMs)) << m->title().toStdString();
            QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : item;
            ASSERT_TRUE(next->isEnabled()) << next->text().toStdString();
            const QPoint at = m->actionGeometry(next).center();
            QTest::mouseMove(m, at);
            QTest::mouseClick(m, Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
    }
    // A click on a toolbar key of the search window.
    void ClickKey(frmqueryresult& w, const char* key) {
        QWidget* button = ToolButton(w, key);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // ---- waiting

    // Waits until a box whose text starts with one of `texts` was answered
    // and nothing modal is open; the box's text.
    QString WaitForBox(const QStringList& texts, int ms = kStepMs) {
        QString found;
        ztest::WaitFor(
            [&] {
                for (const QString& b : answers->boxes)
                    for (const QString& t : texts)
                        if (b.startsWith(t)) found = b;
                return !found.isEmpty() && QApplication::activeModalWidget() == nullptr;
            },
            ms);
        return found;
    }
    std::string Said() const {
        QStringList rows;
        if (LocalDb()) {
            auto rs = LocalDb()->OpenRecordset(
                QStringLiteral("SELECT recordid, editid, edittime, editstatus, marctype, language FROM table_marc"));
            for (; rs && !rs->IsEOF(); rs->MoveNext()) {
                QStringList values;
                for (int i = 0; i < 6; ++i) values << rs->Fields(i).toString();
                rows << values.join(QLatin1Char(','));
            }
        }
        return ("dialogs: " + answers->seen.join(QStringLiteral(" | ")) + "\nlocal rows (user " +
                QString::number(AppState().n_userid) + "): " + rows.join(QStringLiteral(" | ")) +
                "\nserver: " + server.log().join('\n'))
            .toStdString();
    }

    // ---- the search window's steps

    // 连接缺省主机 on the toolbar: both default connections initialised.
    void ConnectDefaultHosts() {
        frmqueryresult* w = SearchWindow();
        ASSERT_TRUE(w);
        Activate(w);
        ClickKey(*w, "defaulthost");
        ASSERT_TRUE(ztest::WaitFor(
            [&] {
                return stest::EveryConnectionInitialised(w->session(), 2) && w->mnuQueryBuilder->isEnabled() &&
                       QApplication::activeModalWidget() == nullptr;
            },
            kStepMs))
            << Said();
    }
    // 建立查询, `word` typed into 题名, then 查询(&S) or 浏览(B); waits for
    // the list of each connection that holds the word.
    void QueryTitle(const QString& word, bool browse) {
        frmqueryresult* w = SearchWindow();
        // The term is the cataloguer's own: typed into 题名, then the command.
        answers->own = {[word, browse](QWidget& dialog) {
            auto* dlg = qobject_cast<frmQuery*>(&dialog);
            if (!dlg) return false;
            QTimer::singleShot(0, dlg, [dlg, word, browse] {
                QueryValueCell* cell = dlg->cbosample1[0];
                QTest::mouseClick(cell, Qt::LeftButton);
                PressKey(cell, Qt::Key_A, Qt::ControlModifier);
                TypeText(cell, word);
                QTest::mouseClick(browse ? dlg->cmdscan : dlg->cmdqueryok[0], Qt::LeftButton);
            });
            return true;
        }};
        ClickKey(*w, "query");
        ASSERT_TRUE(ztest::WaitFor(
            [&] {
                if (w->session().RequestOut() || !w->mnuQueryBuilder->isEnabled()) return false;
                if (browse) return w->session().InScanList() && !w->ScanTerm(0, false).isEmpty();
                return w->rows().RowCount() >= 1;
            },
            kStepMs))
            << Said();
    }
    // The row of search window `w` (the frame's first when none) that lists
    // `text`, once it does (0: none within the step's time).
    int RowShowing(const QString& text, frmqueryresult* w = nullptr) {
        if (!w) w = SearchWindow();
        int found = 0;
        ztest::WaitFor(
            [&] {
                QAbstractItemModel* m = Grid(*w)->model();
                for (int r = 1; r <= w->rows().RowCount(); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        if (CellText(*w, r, c).contains(text)) {
                            found = r;
                            return true;
                        }
                return false;
            },
            kStepMs);
        return found;
    }
    // The row listing `text` marked with a click in its mark column.
    void MarkRowShowing(const QString& text) {
        frmqueryresult* w = SearchWindow();
        const int row = RowShowing(text);
        ASSERT_GE(row, 1) << text.toStdString();
        ClickCell(*w, row, w->rows().MarkerColumn());
        ASSERT_TRUE(w->rows().Marked(row));
    }
    // The demo's 红楼梦 found, opened for editing from its row (a double
    // click, 是否下载记录？ answered with Enter): the new editor window.
    Formbm* OpenTitleInEditor() {
        ConnectDefaultHosts();
        if (testing::Test::HasFatalFailure()) return nullptr;
        QueryTitle(kTitle, false);
        if (testing::Test::HasFatalFailure()) return nullptr;
        frmqueryresult* w = SearchWindow();
        const int row = RowShowing(kTitle);
        EXPECT_GE(row, 1);
        if (row < 1) return nullptr;
        ClickCell(*w, row, 1);
        ClickCell(*w, row, 1, Qt::LeftButton, true);
        Formbm* editor = nullptr;
        ztest::WaitFor(
            [&] {
                editor = Windows<Formbm>().value(0);
                return editor && QApplication::activeModalWidget() == nullptr;
            },
            kStepMs);
        EXPECT_TRUE(editor) << Said();
        if (editor) Activate(editor);
        return editor;
    }

    // ---- results

    std::shared_ptr<Database> LocalDb() const { return AppState().db_local; }
    int LocalRows() const { return LocalDb()->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(); }
    // The newest row of table_marc read as the program reads it.
    colfield NewestLocalRecord() const {
        auto rs = LocalDb()->OpenRecordset(
            QStringLiteral("SELECT editmarc, language, marctype FROM table_marc ORDER BY recordid DESC LIMIT 1"));
        if (!rs || rs->IsEOF()) return {};
        return ParseIso2709Record(rs->Fields(1).toString(), rs->Fields(2).toString(), 0, rs->Fields(0).toByteArray());
    }
    // A file the command wrote: present, and its records read back, the
    // first holding `text`.
    void ExpectRecordFile(const QString& path, const QString& marctype, const QString& text) {
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 24);
        const QList<colfield> records = ReadRecordFile(path, marctype);
        ASSERT_FALSE(records.isEmpty()) << path.toStdString();
        EXPECT_TRUE(RecordText(records.first()).contains(text)) << RecordText(records.first()).toStdString();
    }
    // The files in a folder of the program, by name.
    static QStringList FilesIn(const QString& folder) {
        return QDir(AppState().str_apppath + folder).entryList(QDir::Files, QDir::Name);
    }

    ztest::TestServer server;
    std::unique_ptr<DefaultAnswers> answers;
    std::unique_ptr<MDIMainForm> frame;
};

// The file a row's command wrote into `folder` (the one file new there).
QString NewFile(const QStringList& before, const QString& folder) {
    const QStringList now = QDir(AppState().str_apppath + folder).entryList(QDir::Files, QDir::Name);
    for (const QString& f : now)
        if (!before.contains(f)) return AppState().str_apppath + folder + QLatin1Char('/') + f;
    return {};
}

// ---- the rows

void SearchConnect(Journey& t) {
    ASSERT_NO_FATAL_FAILURE(t.ConnectDefaultHosts());
    frmqueryresult* w = t.SearchWindow();
    EXPECT_TRUE(StatusLine(*w)->text().contains(QStringLiteral("初始化成功"))) << StatusLine(*w)->text().toStdString();
    EXPECT_TRUE(t.answers->boxes.isEmpty()) << t.Said();
}

void SearchQuery(Journey& t) {
    ASSERT_NO_FATAL_FAILURE(t.ConnectDefaultHosts());
    ASSERT_NO_FATAL_FAILURE(t.QueryTitle(kTitle, false));
    EXPECT_GE(t.RowShowing(kTitle), 1);
    EXPECT_TRUE(t.answers->boxes.isEmpty()) << t.Said();
    EXPECT_FALSE(t.server.waitForLine(QStringLiteral("search set=")).isEmpty());
}

void SearchBrowse(Journey& t) {
    ASSERT_NO_FATAL_FAILURE(t.ConnectDefaultHosts());
    ASSERT_NO_FATAL_FAILURE(t.QueryTitle(kTitle, true));
    EXPECT_GE(t.RowShowing(kTitle), 1);
    EXPECT_TRUE(t.answers->boxes.isEmpty()) << t.Said();
    EXPECT_FALSE(t.server.waitForLine(QStringLiteral("scan db=")).isEmpty());
}

// Marks the list's 红楼梦 and stores it with 存入临时库.
void StoreMarkedTitle(Journey& t) {
    ASSERT_NO_FATAL_FAILURE(t.ConnectDefaultHosts());
    ASSERT_NO_FATAL_FAILURE(t.QueryTitle(kTitle, false));
    ASSERT_NO_FATAL_FAILURE(t.MarkRowShowing(kTitle));
    const int before = t.LocalRows();
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(t.SearchWindow()->mnusavetodb));
    EXPECT_FALSE(t.WaitForBox({QStringLiteral("临时库共存入")}).isEmpty()) << t.Said();
    EXPECT_EQ(t.LocalRows(), before + 1);
    EXPECT_TRUE(RecordText(t.NewestLocalRecord()).contains(kTitle)) << RecordText(t.NewestLocalRecord()).toStdString();
}

void SearchSaveToLocalDb(Journey& t) { StoreMarkedTitle(t); }

// Marks the list's 红楼梦 and exports it with 选择性导出记录.
void ExportMarkedTitle(Journey& t) {
    ASSERT_NO_FATAL_FAILURE(t.ConnectDefaultHosts());
    ASSERT_NO_FATAL_FAILURE(t.QueryTitle(kTitle, false));
    ASSERT_NO_FATAL_FAILURE(t.MarkRowShowing(kTitle));
    const QStringList before = Journey::FilesIn(QStringLiteral("download"));
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(t.SearchWindow()->mnuExport));
    EXPECT_FALSE(t.WaitForBox({QStringLiteral("共导出")}).isEmpty()) << t.Said();
    t.ExpectRecordFile(NewFile(before, QStringLiteral("download")), QStringLiteral("cnmarc"), kTitle);
}

void SearchExportMarked(Journey& t) { ExportMarkedTitle(t); }

// Stores the editor's record with 存入客户端临时库 (defined below).
void StoreEditorRecord(Journey& t);

void SearchExportLocal(Journey& t) {
    // Today's record of this cataloguer in the local database first: the
    // demo's 红楼梦 opened for editing and stored from its editor.
    ASSERT_NO_FATAL_FAILURE(StoreEditorRecord(t));
    t.answers->boxes.clear();
    frmqueryresult* w = t.SearchWindow();
    t.Activate(w);
    const QStringList before = Journey::FilesIn(QStringLiteral("download"));
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(w->mnuoutputdata));
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
            return StatusLine(*w)->text().startsWith(QString::fromUtf8(t.GetParam().success)) &&
                   QApplication::activeModalWidget() == nullptr;
        },
        kStepMs))
        << StatusLine(*w)->text().toStdString() << "\n"
        << t.Said();
    EXPECT_TRUE(t.answers->seen.contains(QStringLiteral("导出对话框"))) << t.Said();
    t.ExpectRecordFile(NewFile(before, QStringLiteral("download")), QStringLiteral("cnmarc"), kTitle);
}

void SearchImport(Journey& t) {
    // The file a cataloguer has: the demo's 红楼梦 exported from the list.
    ASSERT_NO_FATAL_FAILURE(ExportMarkedTitle(t));
    const QStringList files = Journey::FilesIn(QStringLiteral("download"));
    ASSERT_EQ(files.size(), 1);
    t.answers->boxes.clear();
    t.answers->fileToOpen = AppState().str_apppath + QStringLiteral("download/") + files.first();
    const int before = t.LocalRows();
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(t.SearchWindow()->findChild<QAction*>(QStringLiteral("mnuimportfile"))));
    ASSERT_TRUE(ztest::WaitFor([&] { return t.LocalRows() == before + 1 && !QApplication::activeModalWidget(); },
                               kStepMs))
        << t.Said();
    EXPECT_TRUE(StatusLine(*t.SearchWindow())->text().contains(QString::fromUtf8(t.GetParam().success)))
        << StatusLine(*t.SearchWindow())->text().toStdString();
    EXPECT_TRUE(RecordText(t.NewestLocalRecord()).contains(kTitle));
}

// The editor's submission commands: the record goes back to demo_cn, which
// answers with its union number.
void EditorSubmitBy(Journey& t, const char* item) {
    Formbm* editor = t.OpenTitleInEditor();
    ASSERT_TRUE(editor);
    t.answers->boxes.clear();
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(editor->MenuItem(QString::fromLatin1(item))));
    const QString said = t.WaitForBox({QString::fromUtf8(t.GetParam().success)});
    EXPECT_FALSE(said.isEmpty()) << t.Said();
    EXPECT_FALSE(t.server.waitForLine(QStringLiteral("update stored db=demo_cn")).isEmpty()) << t.Said();
}

void EditorSubmit(Journey& t) { EditorSubmitBy(t, "mnuSubmit"); }
// 更新记录 on the editor's toolbar: the record replaces the union record.
void EditorUpdate(Journey& t) {
    Formbm* editor = t.OpenTitleInEditor();
    ASSERT_TRUE(editor);
    t.answers->boxes.clear();
    QAction* key = editor->ToolButton(QStringLiteral("USubmit"));
    QWidget* button = key ? editor->Toolbar1->widgetForAction(key) : nullptr;
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(t.WaitForBox({QString::fromUtf8(t.GetParam().success)}).isEmpty()) << t.Said();
    EXPECT_FALSE(t.server.waitForLine(QStringLiteral("update stored db=demo_cn")).isEmpty()) << t.Said();
}

void StoreEditorRecord(Journey& t) {
    Formbm* editor = t.OpenTitleInEditor();
    ASSERT_TRUE(editor);
    const int before = t.LocalRows();
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(editor->MenuItem(QStringLiteral("mnusavetodb"))));
    ASSERT_TRUE(ztest::WaitFor([&] { return t.LocalRows() == before + 1 && !QApplication::activeModalWidget(); },
                               kStepMs))
        << t.Said();
    EXPECT_TRUE(t.answers->seen.contains(QStringLiteral("上载状态设置"))) << t.Said();
    EXPECT_TRUE(RecordText(t.NewestLocalRecord()).contains(kTitle));
}

void EditorSaveToLocalDb(Journey& t) { StoreEditorRecord(t); }

void EditorSaveFile(Journey& t, const char* item, bool text) {
    Formbm* editor = t.OpenTitleInEditor();
    ASSERT_TRUE(editor);
    const QStringList before = Journey::FilesIn(QStringLiteral("temp"));
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(editor->MenuItem(QString::fromLatin1(item))));
    ztest::WaitFor([&] { return !QApplication::activeModalWidget(); }, kStepMs);
    const QString path = NewFile(before, QStringLiteral("temp"));
    if (text) {
        ASSERT_TRUE(QFileInfo(path).isFile()) << t.Said();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // In the character set its name gives (GBK, UCS-2 or UTF-8).
        const QString charset = path.contains(QLatin1String(".csu")) ? QStringLiteral("ucs-2")
                                : path.contains(QLatin1String(".csf")) ? QStringLiteral("utf-8")
                                                                        : QStringLiteral("GBK");
        EXPECT_TRUE(DecodeByteRange(charset, 0, bytes.size(), bytes).contains(kTitle)) << path.toStdString();
    } else {
        t.ExpectRecordFile(path, QStringLiteral("cnmarc"), kTitle);
    }
    EXPECT_EQ(editor->state.str_filename, path);
}

void EditorSave2709(Journey& t) { EditorSaveFile(t, "mnusaveas1", false); }
void EditorSaveText(Journey& t) { EditorSaveFile(t, "mnusaveas2", true); }

void EditorExport(Journey& t) {
    Formbm* editor = t.OpenTitleInEditor();
    ASSERT_TRUE(editor);
    const QStringList before = Journey::FilesIn(QStringLiteral("download"));
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(editor->MenuItem(QStringLiteral("mnuexport"))));
    ztest::WaitFor([&] { return !QApplication::activeModalWidget(); }, kStepMs);
    t.ExpectRecordFile(NewFile(before, QStringLiteral("download")), QStringLiteral("cnmarc"), kTitle);
}

// Ctrl+L on the editor's 701 (曹雪芹): a lookup window lists demo_gf's
// authority record of the heading.
frmqueryresult* LookUpAuthor(Journey& t, Formbm* editor) {
    QAbstractItemModel* m = editor->fg3->model();
    int row = -1;
    for (int r = 0; r < m->rowCount() && row < 0; ++r)
        if (m->index(r, 2).data().toString() == QLatin1String("701")) row = r;
    EXPECT_GE(row, 0);
    if (row < 0) return nullptr;
    t.Activate(editor);
    editor->fg3->scrollTo(m->index(row, 2));
    QTest::mouseClick(editor->fg3->viewport(), Qt::LeftButton, {}, editor->fg3->visualRect(m->index(row, 2)).center());
    const int before = t.Windows<frmqueryresult>().size();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && editor->isAncestorOf(focus)) << (focus ? focus->metaObject()->className() : "no focus");
    PressKey(focus ? focus : editor->fg3, Qt::Key_L, Qt::ControlModifier);
    frmqueryresult* lookup = nullptr;
    ztest::WaitFor(
        [&] {
            const QList<frmqueryresult*> all = t.Windows<frmqueryresult>();
            lookup = all.size() > before ? all.last() : nullptr;
            return lookup && lookup->rows().RowCount() >= 1 && !lookup->session().RequestOut() &&
                   !QApplication::activeModalWidget();
        },
        kStepMs);
    EXPECT_TRUE(lookup) << t.Said();
    return lookup;
}

void EditorAuthorityLookup(Journey& t) {
    Formbm* editor = t.OpenTitleInEditor();
    ASSERT_TRUE(editor);
    frmqueryresult* lookup = LookUpAuthor(t, editor);
    ASSERT_TRUE(lookup);
    const bool listed = t.RowShowing(kAuthor, lookup) >= 1;
    EXPECT_TRUE(listed) << t.Said();
    EXPECT_FALSE(t.server.waitForLine(QStringLiteral("search set=gf0 db=demo_gf")).isEmpty()) << t.Said();
}

// The authority record of 曹雪芹 opened from the lookup's list (a double
// click, 是否下载记录？ answered with Enter): the authority window.
Formgf* OpenAuthorInAuthorityWindow(Journey& t) {
    Formbm* editor = t.OpenTitleInEditor();
    if (!editor) return nullptr;
    frmqueryresult* lookup = LookUpAuthor(t, editor);
    if (!lookup) return nullptr;
    ClickCell(*lookup, 1, 1);
    ClickCell(*lookup, 1, 1, Qt::LeftButton, true);
    Formgf* w = nullptr;
    ztest::WaitFor(
        [&] {
            w = t.Windows<Formgf>().value(0);
            return w && !QApplication::activeModalWidget();
        },
        kStepMs);
    EXPECT_TRUE(w) << t.Said();
    if (w) t.Activate(w);
    return w;
}

void AuthoritySubmit(Journey& t) {
    Formgf* w = OpenAuthorInAuthorityWindow(t);
    ASSERT_TRUE(w);
    t.answers->boxes.clear();
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(w->MenuItem(QStringLiteral("mnuSubmit"))));
    EXPECT_FALSE(t.WaitForBox({QString::fromUtf8(t.GetParam().success), QStringLiteral("主机不支持当前语言"),
                               QStringLiteral("上载失败"), QStringLiteral("连接失败")})
                     .isEmpty())
        << t.Said();
    EXPECT_EQ(t.answers->boxes, QStringList({QStringLiteral("是否提交记录?"), QString::fromUtf8(t.GetParam().success)}))
        << t.Said();
    EXPECT_TRUE(t.answers->seen.contains(QStringLiteral("上载状态设置"))) << t.Said();
    EXPECT_EQ(t.server.waitForLine(QStringLiteral("update stored")),
              QStringLiteral("update stored db=demo_gf syntax=unimarc charset=gbk heading=") + kAuthor)
        << t.Said();
}

void AuthoritySave(Journey& t) {
    Formgf* w = OpenAuthorInAuthorityWindow(t);
    ASSERT_TRUE(w);
    const QStringList before = Journey::FilesIn(QStringLiteral("temp"));
    ASSERT_NO_FATAL_FAILURE(t.ClickMenuItem(w->MenuItem(QStringLiteral("mnuFileSave"))));
    ztest::WaitFor([&] { return !QApplication::activeModalWidget(); }, kStepMs);
    t.ExpectRecordFile(NewFile(before, QStringLiteral("temp")), QStringLiteral("cnmarc"), kAuthor);
}

const JourneyRow kRows[] = {
    {"SearchConnectDefaultHosts", "检索窗口", "连接缺省主机", "初始化成功", SearchConnect},
    {"SearchQuery", "检索窗口", "查询", "", SearchQuery},
    {"SearchBrowse", "检索窗口", "浏览", "", SearchBrowse},
    {"SearchSaveToLocalDb", "检索窗口", "存入临时库", "临时库共存入", SearchSaveToLocalDb},
    {"SearchExportMarked", "检索窗口", "选择性导出记录", "共导出", SearchExportMarked},
    {"SearchExportLocalDb", "检索窗口", "导出临时库记录", "已导出", SearchExportLocal},
    {"SearchImport", "检索窗口", "数据导入", "导入", SearchImport},
    {"EditorSubmit", "编目窗口", "提交", "馆藏上载成功", EditorSubmit},
    {"EditorUpdate", "编目窗口", "更新记录", "记录更新成功", EditorUpdate},
    {"EditorSaveToLocalDb", "编目窗口", "存入客户端临时库", "", EditorSaveToLocalDb},
    {"EditorSave2709", "编目窗口", "保存记录 › 2709格式", "", EditorSave2709},
    {"EditorSaveText", "编目窗口", "保存记录 › 文本格式", "", EditorSaveText},
    {"EditorExport", "编目窗口", "导出记录", "", EditorExport},
    {"EditorAuthorityLookup", "编目窗口", "规范查询 (Ctrl+L)", "", EditorAuthorityLookup},
    {"AuthoritySubmit", "规范窗口", "提交", "提交完成", AuthoritySubmit},
    {"AuthoritySave", "规范窗口", "保存", "", AuthoritySave},
};

}  // namespace

// The row's command, every dialog answered with Enter as it opens, ends in
// its success and its result is stored.
TEST_P(Journey, DefaultsEndInSuccess) {
    SCOPED_TRACE(std::string(GetParam().window) + " › " + GetParam().command);
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Commands, Journey, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<JourneyRow>& info) { return std::string(info.param.name); });
