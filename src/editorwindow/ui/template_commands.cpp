#include "editorwindow/ui/template_commands.h"

#include "aids/material_language.h"
#include "editorwindow/template_chooser.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/Formselmodule.h"
#include "platform/error_reporter.h"
#include "platform/file_exists.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/record_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableView>

namespace {

QString Message(int i) { return AppState().str_message.value(i); }

const QString kDefaultSection = QStringLiteral("defaultmodule\\defaultmodule");

// What a template's file name says about its record: the format by the
// extension's first letter, then language, material and subtype by the
// name's first five characters.
struct TemplateKind {
    int n_marcformat = 0;
    QString Ms_marcstring;
    int n_language = 0;
    int n_material = 0;
    int n_subm = 0;
};

TemplateKind KindOfTemplateName(const QString& path, int marcformat, const QString& marcstring) {
    TemplateKind k{marcformat, marcstring, 0, 0, 0};
    const QString name = QFileInfo(path).fileName().toLower();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.size() == 3) {
        if (ext[0] == QLatin1Char('u')) k = {0, QStringLiteral("usmarc")};
        else if (ext[0] == QLatin1Char('c')) k = {1, QStringLiteral("cnmarc")};
        else if (ext[0] == QLatin1Char('m')) k = {2, QStringLiteral("mckmarc")};
    }
    const QString lang = name.left(2);
    if (lang == QLatin1String("cn")) k.n_language = 0;
    else if (lang == QLatin1String("us")) k.n_language = 1;
    else if (lang == QLatin1String("jp")) k.n_language = 2;
    else if (lang == QLatin1String("ru")) k.n_language = 3;
    else k.n_language = k.Ms_marcstring == QLatin1String("cnmarc") ? 0 : 1;
    const QStringList materials = {QStringLiteral("bk"), QStringLiteral("se"), QStringLiteral("mu"),
                                   QStringLiteral("mp"), QStringLiteral("vm"), QStringLiteral("cf")};
    k.n_material = std::max<int>(0, int(materials.indexOf(name.mid(2, 2))));
    const QChar sub = name.size() > 4 ? name[4] : QChar();
    k.n_subm = sub.isDigit() ? sub.digitValue() : 0;
    return k;
}

// The record of a template or record file, or nullopt after telling why not.
std::optional<colfield> ReadTemplateRecord(const QString& path, const QString& marcstring) {
    if (!FileExists(path)) {
        MsgBox(Message(9) + path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(Message(9) + path);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    const QString charset = RecordFileCharset(path);
    // A byte-order mark is skipped only when it is there.
    if (charset == QLatin1String("ucs-2") && bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
    if (charset == QLatin1String("utf-8") && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    Iso2709ReadResult result;
    colfield record = ParseIso2709Record(charset, marcstring, 0, bytes, &result);
    // A read that stopped at a fault or gave no field changes nothing.
    if (result.status == Iso2709ReadResult::Failed || record.count() < 2) {
        MsgBox(QStringLiteral("文件格式不对"));
        return std::nullopt;
    }
    return record;
}

// The caption's " <material>-<format>" suffix, replacing an earlier one and
// keeping the base caption and the slot number after it.
QString CaptionWithKind(const QString& caption, const QString& kind) {
    static const QRegularExpression re(QStringLiteral("^(.*?)(?: [A-Z]+-[a-z]*)?(\\d*)$"));
    const QRegularExpressionMatch m = re.match(caption);
    if (!m.hasMatch()) return caption + kind;
    return m.captured(1) + kind + m.captured(2);
}

// True when the working copy differs from the record as opened.
bool HasUnsavedEdits(const EditorFormState& s) {
    const colfield& a = s.Mcolfield_allRecord;
    const colfield& b = s.col_origrecord;
    if (a.count() != b.count()) return true;
    for (int i = 1; i <= a.count(); ++i) {
        const field& x = a.Item(i);
        const field& y = b.Item(i);
        if (x.id != y.id || x.indicator != y.indicator || x.content != y.content) return true;
    }
    return false;
}

// The chooser's template for the window, with the file of "自定义模板";
// nullopt when cancelled.
std::optional<TemplateChoice> ChooseTemplate(Formbm& w) {
    ProcessState& s = AppState();
    ShowTemplateChooser(&w, QStringLiteral("chg"));
    const TemplateChooser& chooser = SharedTemplateChooser();
    if (chooser.IsCancelled()) return std::nullopt;
    TemplateChoice choice = BuildTemplateName(chooser, s.str_apppath, w.state.n_marcformat);
    if (chooser.trans_material == kChooserCustom) {
        auto file = Prompts().OpenFileName(Message(27), CustomTemplateFilter(chooser.Trans_lan),
                                           s.str_apppath + QStringLiteral("module"));
        if (!file) return std::nullopt;
        choice.str_template = *file;
    }
    return choice;
}

}  // namespace

std::optional<QString> ChooseStartTemplate(Formbm& w) {
    auto choice = ChooseTemplate(w);
    if (!choice) return std::nullopt;
    EditorFormState& st = w.state;
    st.n_language = choice->n_language;
    st.n_material = choice->n_material;
    st.n_subm = choice->n_subm;
    st.n_marcformat = choice->n_marcformat;
    st.str_template = choice->str_template;
    return choice->str_template;
}

bool SwitchTemplate(Formbm& w) {
    EditorFormState& st = w.state;
    try {
        if (HasUnsavedEdits(st) && MsgBox(Message(35), vbYesNo + vbQuestion) != vbYes) return false;
        AppState().flag_openrecord = 0;
        auto choice = ChooseTemplate(w);
        if (!choice) return false;

        const TemplateKind kind = KindOfTemplateName(choice->str_template, choice->n_marcformat, st.Ms_marcstring);
        auto record = ReadTemplateRecord(choice->str_template, kind.Ms_marcstring);
        if (!record) return false;

        // The template was read: the window takes its name, kind and record.
        st.str_template = choice->str_template;
        st.n_marcformat = kind.n_marcformat;
        st.Ms_marcstring = kind.Ms_marcstring;
        st.n_language = kind.n_language;
        st.n_material = kind.n_material;
        st.n_subm = kind.n_subm;
        st.grid.n_editcol = 0;
        st.grid.n_rowkind = 0;
        st.Mcolfield_allRecord = *record;
        st.col_origrecord = *record;
        st.col_serverrecord = *record;

        // The material as the leader says it (leader/06 and /07 are the
        // second and third characters of "000").
        const field& leader = st.Mcolfield_allRecord.Item(1);
        if (leader.id == QLatin1String("000"))
            SetMaterialType(leader.content.mid(1, 1), leader.content.mid(2, 1), st.Ms_marcstring, st.n_material);

        st.SyncGridContext();
        st.grid.ShowRecord(-1);
        w.setWindowTitle(CaptionWithKind(w.windowTitle(), QLatin1Char(' ') + TemplateMaterialCode(st.n_material) +
                                                              QLatin1Char('-') + st.Ms_marcstring));
        w.fg3->setFont(QFont(st.n_language == 3 ? QStringLiteral("Times New Roman") : QStringLiteral("宋体")));
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

void SetDefaultTemplate(Formbm& w) {
    ProcessState& s = AppState();
    const QString t = w.state.str_template;
    if (!t.isEmpty()) {
        SaveSetting(s.str_appname, kDefaultSection, QStringLiteral("Filename"), t);
        MsgBox(QStringLiteral("缺省模板") + t + QStringLiteral("已设置"), vbOKOnly, ProductTitle());
    } else {
        MsgBox(Message(36), vbOKOnly, ProductTitle());
    }
    w.fg3->setFocus();
}

void SaveTemplate(Formbm& w) {
    const QString t = w.state.str_template;
    if (t.isEmpty()) {
        SaveAsTemplate(w);
        return;
    }
    // A module template (".?m?") is replaced only when the user agrees.
    if (t.right(3).mid(1, 1) == QLatin1String("m")) {
        if (MsgBox(QStringLiteral("是否修改系统基本模板？"), vbYesNo) == vbYes) w.WriteRecordFile(t, 0, false);
        else SaveAsTemplate(w);
        w.fg3->setFocus();
        return;
    }
    w.WriteRecordFile(t, 0, false);
}

void SaveAsTemplate(Formbm& w) {
    QString filter;
    if (w.Ms_marcstring == QLatin1String("usmarc")) filter = QStringLiteral("usmarc record unicode Text (*.umu)");
    else if (w.Ms_marcstring == QLatin1String("cnmarc")) filter = QStringLiteral("cnmarc record unicode Text (*.cmu)");
    auto name = Prompts().SaveFileName(QString(), filter, AppState().str_apppath + QStringLiteral("module"));
    if (!name || name->isEmpty()) return;
    if (QFileInfo::exists(*name) &&
        MsgBox(QStringLiteral("文件") + *name + QStringLiteral("已存在，是否替换？"), vbYesNo + vbQuestion) != vbYes)
        return;
    w.WriteRecordFile(*name, 0, false);
}
