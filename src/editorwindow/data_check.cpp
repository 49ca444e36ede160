#include "editorwindow/data_check.h"

#include "aids/material_language.h"
#include "editorwindow/editor_form_state.h"
#include "platform/like_pattern.h"
#include "records/marc_view.h"
#include "records/record_model.h"
#include "validation/record_classification.h"

#include <optional>

DataCheckPlan PlanDataCheck(EditorFormState& state) {
    const colfield& record = state.Mcolfield_allRecord;
    DataCheckPlan plan;
    if (IsNewRecord(record)) {
        if (state.Ms_marcstring == QLatin1String("cnmarc")) DetectCnmarcLanguage(record, state.n_language);
        else DetectUsmarcLanguage(record, state.n_language);
        plan.check = true;
        plan.newRecord = true;
        plan.level = GetCatalogLevel(record, state.Ms_marcstring, state.n_material, state.n_language);
        return plan;
    }
    // A union record is checked only when it is sent as an update.
    const MarcRecordView view(record);
    if (view.field(u"099").subfield(u'b') != QLatin1String("u")) return plan;
    const QString number = view.field(u"001").content();
    plan.check = true;
    plan.newRecord = false;
    // The union catalogue's own records ("VSK " and a number) are full ones.
    plan.level = Like(number, QStringLiteral("VSK *"))
                     ? QStringLiteral("X")
                     : GetCatalogLevel(record, state.Ms_marcstring, state.n_material, state.n_language);
    return plan;
}

colfield DataCheckCopy(const colfield& Mcolfield_allRecord, const QString& Ms_marcstring) {
    // Copied field by field in place (never re-placed by tag order), so the
    // grid rows of the working record's fields name the copy's fields too.
    colfield copy(Mcolfield_allRecord);
    copy.submarclen = 1;
    copy.marctype = Ms_marcstring;
    for (int i = 1; i <= copy.count(); ++i) {
        field& f = copy.Item(i);
        // A data field whose subfields say what its content says keeps them
        // as they stand: parsed afresh from the display content, a "|" in
        // the data (a data bar, the fill character of coded data) would
        // become a subfield mark, and the checker would report the character
        // after it as a subfield code.
        std::optional<colsubfield> asTheyStand;
        if (f.subfields && f.content.trimmed() == f.contentrefresh().trimmed()) {
            asTheyStand = std::move(f.subfields);
            f.subfields.reset();
        }
        copy.RebuildSubfields(f, f.content);
        if (asTheyStand && f.subfields) f.subfields = std::move(asTheyStand);
    }
    return copy;
}

GridValidationRows::GridValidationRows(RecordGrid& grid, const colfield& Mcolfield_allRecord)
    : m_grid(grid), m_record(Mcolfield_allRecord) {
    for (int row = 2; row < m_grid.Rows(); ++row) {
        const GridNode* node = m_grid.NodeOfRow(row);
        if (!node || node->Kind() != 2 || !node->boundField) continue;
        if (!m_rowOfField.contains(node->boundField)) m_rowOfField.insert(node->boundField, row);
    }
}

int GridValidationRows::RowCount() const { return m_grid.Rows(); }

int GridValidationRows::RowOfField(int fieldIndex) const {
    if (fieldIndex < 1 || fieldIndex > m_record.count()) return 0;
    return m_rowOfField.value(&m_record.Item(fieldIndex), 0);
}

bool GridValidationRows::IsRowMarked(int row) const {
    if (row < 2 || row >= m_grid.Rows()) return false;
    const GridNode* node = m_grid.NodeOfRow(row);
    if (!node || node->Kind() != 2) return false;
    const RecordGridColours& c = m_grid.context().colours;
    const quint32 colour = m_grid.CellBackColor(row, 1).value_or(m_grid.GridBackColor());
    return colour == c.n_errorcolor || colour == c.n_warncolor;
}

void GridValidationRows::ResetRowMark(int row) { m_grid.SetRowStatus(row, 2, m_grid.TextMatrix(row, 6)); }

void GridValidationRows::MarkRow(int row, const QString& status) {
    if (row < 2 || row >= m_grid.Rows()) return;
    m_grid.SetRowStatus(row, 2, status);
}

DataCheckResult RunDataCheck(EditorFormState& state) {
    DataCheckResult result;
    const DataCheckPlan plan = PlanDataCheck(state);
    if (!plan.check) return result;
    result.validated = true;
    result.level = plan.level;
    colfield copy = DataCheckCopy(state.Mcolfield_allRecord, state.Ms_marcstring);
    state.str_checkreport.clear();
    GridValidationRows rows(state.grid, state.Mcolfield_allRecord);
    ValidationTarget target{copy, state.Mcolfield_allRecord, state.Ms_marcstring, rows, state.str_checkreport};
    result.passed = ValidateRecord(target, state.n_language, state.n_material, -1, plan.level, plan.newRecord, true);
    return result;
}

QList<CheckReportRow> CheckReportRows(const QString& report) {
    QList<CheckReportRow> rows;
    const QStringList lines = report.split(QStringLiteral("\n\r"));
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString head = tab < 0 ? line : line.left(tab);
        const QString body = tab < 0 ? QString() : line.mid(tab + 1);
        CheckReportRow first;
        const qsizetype close = head.indexOf(QLatin1Char(')'));
        if (close >= 0) {
            first.row = close > 0 ? head.mid(1, close - 1) : QString();
            first.kind = head.mid(close + 1);
        } else {
            first.kind = head;
        }
        first.text = body.left(kCheckReportPiece);
        rows << first;
        for (qsizetype at = kCheckReportPiece; at < body.size(); at += kCheckReportPiece)
            rows << CheckReportRow{QString(), QString(), body.mid(at, kCheckReportPiece)};
    }
    return rows;
}
