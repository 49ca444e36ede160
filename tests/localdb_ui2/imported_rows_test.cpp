// Records imported with 数据导入 into a local-records window, shown, paged
// and exported with 导出临时库记录 (导出所有记录) in each character set, with
// real message boxes counted as they show: what the import says it loses is
// not stored, a record no export could write is not stored, and no page or
// export brings a box about a stored row that does not name it.
#include "local_ui_fixture.h"

#include "../searchwindow_ui/menu_input.h"
#include "../searchwindow_ui/search_window_widgets.h"
#include "file_dialog_answer.h"
#include "localdb/ui/frmoutput.h"
#include "raw_marc21.h"
#include "shown_boxes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

namespace {

using namespace lltest;

const QString kFixtures = QStringLiteral(BRELMIO_TEST_DATA "/import_cases/");

// The export dialog's character sets with the file type the save dialog
// offers for each (USMARC).
const struct {
    const char* charset;  // as the dialog's list shows it
    const char* type;
    const char* reading;  // the reader's name for the file's bytes
    int unitWidth;
} kTargets[] = {
    {"GBK", "GBK USMARC Text (*.uol)", "GBK", 1},
    {"unicode(UCS-2)", "Unicode(UCS-2) USMARC Text (*.uou)", "ucs-2", 2},
    {"unicode(UTF-8)", "Unicode(UTF-8) USMARC Text (*.uof)", "utf-8", 1},
};

// The ending a save dialog's type gives a name: ".uol" of "… (*.uol)".
QString Ending(const QString& type) { return type.section(QLatin1Char('*'), 1).chopped(1); }

class ImportedRowsTest : public LocalUiTest {
protected:
    void SetUp() override {
        LocalUiTest::SetUp();
        // User B (right 2, who may export every user's records), logged in
        // by name as the login window leaves it.
        AppState().str_username = QStringLiteral("userb");
        AppState().str_password.clear();
        LogIn(userB, 2);
    }

    // The local-records list of the user's own records, opened from search
    // window 1 (one row of the user's stands in it already).
    frmqueryresult* OpenOwnList() {
        AddRecord(userB, QStringLiteral("Already here"));
        frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
        EXPECT_TRUE(w);
        prompts.clear();
        return w;
    }

    // 数据导入 chosen from the menu of `w`, the file chosen in the open
    // dialog (`path` empty: the dialog cancelled).
    void Import(frmqueryresult* w, const QString& path) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        AnswerModal<QFileDialog>([path](QFileDialog& d) {
            auto* buttons = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(buttons);
            if (path.isEmpty()) {
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                return;
            }
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            d.setDirectory(QFileInfo(path).absolutePath());
            name->setText(QFileInfo(path).fileName());
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w->mnuimportfile));
    }

    // 导出临时库记录 from the menu of `w`: 时间段 with no day (any day, also
    // the imported rows, which have none), 导出所有记录, usmarc, the
    // character set `charset`; the save dialog answered with `path` of `type`.
    void ExportAll(frmqueryresult* w, const QString& charset, const QString& type, const QString& path) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        bool shown = false;
        AnswerModal<frmoutput>([&shown, charset](frmoutput& d) {
            shown = true;
            QTest::mouseClick(d.optdate[1], Qt::LeftButton);
            QTest::mouseClick(d.optuser[1], Qt::LeftButton);
            ASSERT_TRUE(d.optuser[1]->isChecked());
            d.cbomarctype->setFocus();
            QTest::keyClick(d.cbomarctype, Qt::Key_U);
            ASSERT_EQ(d.cbomarctype->currentText(), QStringLiteral("usmarc"));
            d.cbolanguage->setFocus();
            const int last = d.cbolanguage->count() - 1;
            while (d.cbolanguage->currentText() != charset && d.cbolanguage->currentIndex() < last)
                QTest::keyClick(d.cbolanguage, Qt::Key_Down);
            ASSERT_EQ(d.cbolanguage->currentText(), charset);
            QTest::mouseClick(d.OKButton, Qt::LeftButton);
        });
        AnswerSaveDialog(path, type);
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w->mnuoutputdata));
        ASSERT_TRUE(shown);
    }

    // The records of an exported file, as the reader reads them.
    static QList<colfield> FileRecords(const QString& path, const QString& reading, int unitWidth) {
        QByteArray file = ReadFileBytes(path);
        if (unitWidth == 2) file.remove(0, 2);  // FF FE
        QList<colfield> records;
        for (qsizetype at = 0; at < file.size();) {
            const qsizetype n = Iso2709RecordSize(file.constData() + at, file.size() - at, unitWidth, true);
            if (n <= 0) break;
            Iso2709ReadResult read;
            records << ParseIso2709Record(reading, QStringLiteral("usmarc"), 0, file.mid(at, n), &read);
            EXPECT_TRUE(read.whole()) << read.errorText.toStdString();
            at += n;
        }
        return records;
    }

    // The stored rows' records, read as the list reads them, by number.
    QMap<int, Iso2709ReadResult> StoredReads() {
        QMap<int, Iso2709ReadResult> out;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT recordid FROM table_marc ORDER BY recordid"));
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const LocalRecordRow row = *LocalRecordStore(*db).ReadRecord(rs->Fields(0).toInt());
            Iso2709ReadResult read;
            ParseIso2709Record(NormalizeRecordCharset(row.language), row.marctype, 0, row.editmarc, &read);
            out.insert(row.recordid, read);
        }
        return out;
    }
};

// bad_hathi_records.mrc's shape: each record with illegal tags is named
// once by the import, and the rows hold none of those fields; the page the
// import lists again, the pages turned, a cancelled import and the export in
// each character set show no box about them.
TEST_F(ImportedRowsTest, IllegalTagsAreToldOnceAndNoPageOrExportBringsABox) {
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    ShownBoxes boxes;
    boxes.inTurn = {QStringLiteral("是(Y)")};  // usmarc
    Import(w, kFixtures + QStringLiteral("illegal-tags.mrc"));
    const QString lost = QStringLiteral("第%1记录存在非法字段，相应字段号为%2,系统将丢失该字段的信息");
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("是否是usmarc记录？"), lost.arg(1).arg("CID、HOL"),
                                        lost.arg(2).arg("2X5、CID"), lost.arg(3).arg("DAT、HOL"), lost.arg(4).arg("CID"),
                                        QStringLiteral("共导入4记录,序号从2到5")}));
    // The list shows the new rows, newest first.
    EXPECT_EQ(Column0(w), Ids({5, 4, 3, 2, 1}));
    const QMap<int, Iso2709ReadResult> reads = StoredReads();
    ASSERT_EQ(reads.size(), 5);
    for (auto it = reads.cbegin(); it != reads.cend(); ++it) {
        EXPECT_TRUE(it->illegalTags.isEmpty()) << it.key() << ": " << it->illegalTags.join(',').toStdString();
        EXPECT_TRUE(it->whole()) << it.key();
    }

    // Pages of two rows, turned forward and back, and the list read again.
    SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("2"));
    boxes.texts.clear();
    w->Attached<LocalRecordsPages>().ListLocalRecords();
    ASSERT_EQ(Column0(w), Ids({5, 4}));
    // The toolbar's 下一页 and 上一页 keys, clicked.
    const QList<std::pair<const char*, QStringList>> turns = {
        {"butdown", Ids({3, 2})}, {"butdown", Ids({1})}, {"butup", Ids({3, 2})}, {"butup", Ids({5, 4})}};
    for (const auto& [key, shows] : turns) {
        QWidget* button = ToolButton(*w, key);
        ASSERT_TRUE(button && button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Column0(w), shows) << key;
    }
    // A 数据导入 given up in its file dialog.
    Import(w, QString());
    EXPECT_EQ(boxes.texts, QStringList{});

    for (const auto& t : kTargets) {
        SCOPED_TRACE(t.charset);
        boxes.texts.clear();
        boxes.inTurn = {QStringLiteral("是(Y)")};  // the new file is made
        const QString file = TestTempDir() + "/all" + Ending(t.type);
        ExportAll(w, t.charset, t.type, file);
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral("要创建该文件吗？"))) << boxes.texts[0].toStdString();
        EXPECT_EQ(boxes.texts[1], QStringLiteral("共导出5记录， 存入文件") + file);
        const QList<colfield> written = FileRecords(file, t.reading, t.unitWidth);
        ASSERT_EQ(written.size(), 5);
        // Every field of the file is one of the rows' own: none of an illegal tag.
        for (const colfield& r : written) {
            QStringList tags;
            for (int i = 1; i <= r.count(); ++i) tags << r.Item(i).id;
            EXPECT_TRUE(tags == QStringList({"000", "001", "245"}) || tags == QStringList({"000", "001", "245", "500"}))
                << tags.join(',').toStdString();
        }
    }
}

// Rows an older import stored as the files held them: with fields of
// illegal tags, and with a subfield code no character set writes (U+FFFD, a
// MARC-8 diacritic).  The list shows them without a box; the export in each
// character set writes the others, and names once the rows passed over
// (field and code) and the rows written without their illegal fields.
TEST_F(ImportedRowsTest, RowsAnOlderImportStoredShowWithoutABoxAndTheExportNamesThem) {
    const auto stored = [this](const QByteArray& record) {
        LocalRecordRow row;
        row.editid = QString::number(userB);
        row.editmarc = record + '\0';
        row.marctype = QStringLiteral("usmarc");
        row.language = QStringLiteral("utf-8");
        return LocalRecordStore(*db).AddRecord(row);
    };
    AddRecord(userB, QStringLiteral("Already here"));
    const QList<QByteArray> hathi = ReadFileBytes(kFixtures + QStringLiteral("illegal-tags.mrc")).split('\x1d');
    const QList<QByteArray> fffd = ReadFileBytes(kFixtures + QStringLiteral("bad-code-fffd.mrc")).split('\x1d');
    const QList<QByteArray> marc8 = ReadFileBytes(kFixtures + QStringLiteral("bad-code-marc8.dat")).split('\x1d');
    ASSERT_GE(hathi.size(), 3);
    ASSERT_GE(fffd.size(), 2);
    ASSERT_GE(marc8.size(), 2);
    const int illegal1 = stored(hathi[0] + '\x1d');
    const int codeFffd = stored(fffd[1] + '\x1d');
    const int illegal2 = stored(hathi[1] + '\x1d');
    const int codeMarc8 = stored(marc8[1] + '\x1d');
    // Older rows are what this test is about: they hold what is told.
    const QMap<int, Iso2709ReadResult> reads = StoredReads();
    ASSERT_EQ(reads[illegal1].illegalTags, (QStringList{"CID", "HOL"}));
    ASSERT_FALSE(reads[codeFffd].writable());

    ShownBoxes boxes;
    frmqueryresult* w = OpenList(&frmqueryresult::mnueditrecord);
    ASSERT_TRUE(w);
    EXPECT_EQ(Column0(w), Ids({codeMarc8, illegal2, codeFffd, illegal1, 1}));
    EXPECT_EQ(boxes.texts, QStringList{});
    for (const auto& t : kTargets) {
        SCOPED_TRACE(t.charset);
        boxes.texts.clear();
        boxes.inTurn = {QStringLiteral("是(Y)")};  // the new file is made
        const QString file = TestTempDir() + "/older" + Ending(t.type);
        ExportAll(w, t.charset, t.type, file);
        EXPECT_EQ(boxes.texts.mid(1),
                  (QStringList{QStringLiteral("共导出3记录， 存入文件") + file,
                               QStringLiteral("记录%1中字段 260 的子字段代码“|\uFFFD”（U+FFFD）、"
                                              "记录%2中字段 245 的子字段代码“|À”（U+00C0）"
                                              "不是单字节的 ASCII 字符，这些记录不能写出，没有导出。")
                                   .arg(codeFffd)
                                   .arg(codeMarc8),
                               QStringLiteral("记录%1、记录%2存在非法字段（字段号CID、HOL、2X5），这些字段没有导出。")
                                   .arg(illegal1)
                                   .arg(illegal2)}));
        EXPECT_EQ(FileRecords(file, t.reading, t.unitWidth).size(), 3);
    }
    EXPECT_EQ(RowCount(), 5);  // nothing deleted
}

// bad_subfield_code.dat's and utf8_invalid.mrc's shapes: the import leaves
// out the record whose subfield code no save or export can write, naming
// its number, field and code, and stores the others; 导出所有记录 then
// writes every row in each character set.
TEST_F(ImportedRowsTest, RecordsWithCodesNoWriteGivesBackAreLeftOutAndEveryExportWritesAll) {
    frmqueryresult* w = OpenOwnList();
    ASSERT_TRUE(w);
    ShownBoxes boxes;
    const QString named =
        QStringLiteral("第2记录中字段 %1 的子字段代码“|%2”（%3）不是单字节的 ASCII 字符，记录不能写出，不导入该记录");
    const QString summary =
        QStringLiteral("1记录未导入：第2记录，其中1记录的子字段代码不是单字节的 ASCII 字符，不能写出：第2记录");
    boxes.inTurn = {QStringLiteral("是(Y)"), QStringLiteral("确定"), QStringLiteral("是(Y)")};  // usmarc, named, go on
    Import(w, kFixtures + QStringLiteral("bad-code-marc8.dat"));
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("是否是usmarc记录？"), named.arg("245", QStringLiteral("À"), "U+00C0"),
                                        QStringLiteral("是否继续导入记录"), QStringLiteral("共导入2记录,序号从2到4"),
                                        summary}));
    boxes.texts.clear();
    boxes.inTurn = {QStringLiteral("是(Y)"), QStringLiteral("确定"), QStringLiteral("是(Y)")};
    Import(w, kFixtures + QStringLiteral("bad-code-fffd.mrc"));
    EXPECT_EQ(boxes.texts,
              (QStringList{QStringLiteral("是否是usmarc记录？"), named.arg("260", QStringLiteral("\uFFFD"), "U+FFFD"),
                           QStringLiteral("是否继续导入记录"), QStringLiteral("共导入1记录,序号从5到6"), summary}));
    EXPECT_EQ(Column0(w), Ids({5, 4, 2, 1}));

    for (const auto& t : kTargets) {
        SCOPED_TRACE(t.charset);
        boxes.texts.clear();
        boxes.inTurn = {QStringLiteral("是(Y)")};  // the new file is made
        const QString file = TestTempDir() + "/codes" + Ending(t.type);
        ExportAll(w, t.charset, t.type, file);
        EXPECT_EQ(boxes.texts.mid(1), QStringList{QStringLiteral("共导出4记录， 存入文件") + file});
        EXPECT_EQ(FileRecords(file, t.reading, t.unitWidth).size(), 4);
    }
}

}  // namespace
