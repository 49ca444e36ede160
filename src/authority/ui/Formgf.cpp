#include "authority/ui/Formgf.h"

#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/window_tables.h"

#include <QFileInfo>
#include <QTableView>
#include <QTreeView>

Formgf::Formgf(QWidget* parent) : MdiChildForm(parent) {
    setObjectName(QStringLiteral("Formgf"));
    setWindowTitle(QStringLiteral("规范窗体"));
    RecordGridContext context;
    context.record = &col_record;
    context.colours = RecordGridColours::FromAppState();
    recordGrid = std::make_unique<RecordGrid>(context);
    BuildRecordPanes(*recordGrid, tvwdb, fg3);
}

Formgf::~Formgf() = default;

void Formgf::SetAuthorityKind(const QString& templateFile) {
    // The first letter of the template's extension: "u" MARC 21, else CNMARC.
    const QString ext = QFileInfo(templateFile).suffix().toLower();
    str_gfmarc = ext.startsWith(QLatin1Char('u')) ? QStringLiteral("gfusmarc") : QStringLiteral("gfcnmarc");
}

void Formgf::Form_Load() {
    ProcessState& s = AppState();
    try {
        if (m_request.newAuthorityRecord) {
            // A new record from the default authority template.
            const QString chosen = GetSetting(s.str_appname, QStringLiteral("defaultmodule\\gfdefaultmodule"),
                                              QStringLiteral("filename"));
            if (chosen.size() > 4) {
                str_template = chosen;
            } else {
                const QString t = Message(28);
                auto file = Prompts().OpenFileName(
                    Message(27),
                    QStringLiteral("usmarc%1(*.uml);;cnmarc%1(*.cml);;usmarc unicode %1 (*.umu);;cnmarc unicode%1(*.cmu)")
                        .arg(t),
                    s.str_apppath + QStringLiteral("module"));
                if (!file) {
                    // Cancelled: the window goes at once, without the question.
                    UnloadSelf();
                    return;
                }
                str_template = *file;
            }
            SetAuthorityKind(str_template);
            str_marctype = str_gfmarc == QLatin1String("gfusmarc") ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
            col_record = colfield();
            col_origrecord = colfield();
            col_record.submarclen = 1;
            col_origrecord.submarclen = 1;
        } else {
            // A record handed over.
            const bool us = m_request.marcType == QLatin1String("usmarc");
            str_marctype = us ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
            str_gfmarc = us ? QStringLiteral("gfusmarc") : QStringLiteral("gfcnmarc");
            col_record = colfield();
            col_origrecord = colfield();
            col_record.submarclen = 1;
            col_origrecord.submarclen = 1;
            if (m_request.record) {
                const colfield& rec = *m_request.record;
                for (int i = 1; i <= rec.count(); ++i) {
                    const field& f = rec.Item(i);
                    col_record.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
                    col_origrecord.append(f.id, f.indicator, f.content, str_gfmarc, QStringLiteral("nothing"));
                }
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    m_request.record.reset();
}

bool Formgf::Form_QueryUnload() { return MsgBox(Message(32), vbOKCancel) == vbOK; }

void Formgf::Form_Unload() { FreeAuthorityEditorSlot(Tag().toInt()); }
