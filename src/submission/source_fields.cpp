/*
 * Marks in a record which institution created or changed it, and can bring the marked fields back
 * from the editor's working copy. The 099 decides the path: with a union number and $b "u" the
 * record is an update, and its 801 or 040 and its leader are marked only if core fields changed;
 * otherwise a CNMARC record can get a creator's 801. When a grid takes part, its rows and nodes
 * follow the fields. Marking and restoring test the same region code, level or language and core
 * changes, so these conditions must be kept in step.
 */
#include "submission/source_fields.h"

#include "editor/record_grid.h"
#include "platform/like_pattern.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "submission/core_fields.h"
#include "records/marc_view.h"
#include "validation/record_classification.h"

namespace {

std::function<QDate()>& Clock() {
    static std::function<QDate()> clock;
    return clock;
}

QString Today() { return (Clock() ? Clock()() : QDate::currentDate()).toString(QStringLiteral("yyyyMMdd")); }

QString RegionCode() { return GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("regioncode")); }

// The fourth character matters: "VSK 0012" and "VSKB0012" match, "VSK0012" does not.
bool HasUnionPrefix(const QString& number) {
    return number.startsWith(QLatin1String("VSK ")) || number.startsWith(QLatin1String("VSKB"));
}

// The data of the first subfield coded `code` that holds something, or "".
QString FirstFilled(const MarcFieldView& f, QChar code) {
    for (const QString& data : f.subfields(code))
        if (!data.isEmpty()) return data;
    return {};
}

// True when the 099 asks for an update of a union record: its first
// non-empty $a has the union prefix and its first non-empty $b is exactly "u".
bool AsksUnionUpdate(const MarcFieldView& f099) {
    return HasUnionPrefix(FirstFilled(f099, u'a')) && FirstFilled(f099, u'b') == QLatin1String("u");
}

// The same of the record's first 099.
bool IsUnionUpdate(const colfield& record) { return AsksUnionUpdate(MarcRecordView(record).field("099")); }

// The content has the form |aCN|bCODE|c20240105. Position -1 means that the new field goes to the
// end of the record.
void AddNew801(colfield& record, const QString& indicators, const QString& code, const QString& marc) {
    const QString content = QStringLiteral("|aCN|b") + code + QStringLiteral("|c") + Today();
    const int p = SourceFieldPosition(record);
    if (p == -1) record.append(QStringLiteral("801"), indicators, content, marc, QStringLiteral("nothing"));
    else record.insert(QStringLiteral("801"), indicators, content, p);
}

// The grid and tree rebuilt from the working copy after an 801 change, the
// editing state reset first.
void RefreshWindow(RecordGrid& grid, const SourceFieldsWindow& window) {
    grid.n_editcol = 0;
    grid.n_rowkind = 0;
    if (window.resetEditingStrip) window.resetEditingStrip();
    // The current row can lie outside the grid, so it is checked before its mark is cleared.
    if (grid.Row() >= 0 && grid.Row() < grid.Rows()) grid.SetCellEditMark(grid.Row(), grid.Col(), 0);
    grid.ShowRecord(0);
}

// The tree node of a field of the working copy, found by its binding.
GridNode* FieldNodeOf(const RecordGrid& grid, const field& f) {
    // Nodes are matched by address, so `f` must be the bound field object itself; a copy with
    // equal content finds nothing.
    if (!grid.Root()) return nullptr;
    for (GridNode* node : grid.Root()->children)
        if (node->boundField == &f) return node;
    return nullptr;
}

// The 040's row and node after a $d was added to it: the field row shows
// the new content, and the $d gets a folded row and a node of its own right
// after the subfield in front of it.
void ShowNew040Subfield(RecordGrid& grid, field& f, subfield& added) {
    GridNode* fieldNode = FieldNodeOf(grid, f);
    if (!fieldNode) return;
    const int fieldRow = grid.FindNodeRow(fieldNode->Key());
    if (fieldRow <= 0) return;
    grid.SetRowStatus(fieldRow, 2, QStringLiteral("update"));
    grid.SetNodeStatusImage(fieldNode, 2, QStringLiteral("update"));

    // Finds the last child bound to a subfield in front of the new one. For $a $c $d $e with the
    // $d new, `place` is 3: the children of $a and $c bring childIndex to 2 and the row to the one
    // below $c, and $e is passed over. Without such a child the node goes first, right under the
    // field row.
    const int place = RecordGrid::SubfieldIndexOf(&f, &added);
    int childIndex = 0;
    int row = fieldRow + 1;
    for (int i = 0; i < static_cast<int>(fieldNode->children.size()); ++i) {
        const GridNode* child = fieldNode->children[static_cast<size_t>(i)];
        const int at = RecordGrid::SubfieldIndexOf(&f, child->boundSubfield);
        if (at <= 0 || at >= place) continue;
        childIndex = i + 1;
        if (const int childRow = grid.FindNodeRow(child->Key()); childRow > 0) row = childRow + 1;
    }
    const QString dCode = QStringLiteral("|d");
    // The row reads the subfield once bound.
    row = grid.AddItem(GridRowKind::Subfield, grid.Caption(QStringLiteral("040"), dCode), row);
    grid.SetRowHeight(row, 0);
    grid.SetRowStatus(row, 3, QStringLiteral("update"));
    GridNode* node = grid.AddNode(fieldNode, childIndex, dCode, ConvertSubfieldKey(0, dCode), QStringLiteral("update"));
    // The row holds its node's number, so the node has to be created before this link can be set.
    grid.SetRowData(row, node->number);
    grid.BindNode(node, &f, &added);
}

// CNMARC update: the institution's 801 gets today's date, or a new 801 " 2".
void Mark801(colfield& record, const QString& code, const QString& marc) {
    // The first 801 whose $b equals the code settles the matter. The data is upper-cased for the
    // comparison, so `code` must come in upper case.
    for (int i = 1; i <= record.count(); ++i) {
        field& f = record.Item(i);
        if (f.id != QLatin1String("801") || !f.subfields) continue;
        bool ours = false;
        for (int s = 1; s <= f.subfields->count() && !ours; ++s) {
            const subfield& sf = f.subfields->Item(s);
            ours = sf.subid == QLatin1String("|b") && sf.subcontent.toUpper() == code;
        }
        if (!ours) continue;
        // An own 801 with other indicators, such as the " 0" given to a new record, stays
        // unchanged, and no second 801 is added.
        if (f.indicator != QLatin1String(" 2")) return;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            subfield& sf = f.subfields->Item(s);
            if (sf.subid != QLatin1String("|c")) continue;
            sf.subcontent = Today();
            f.content = f.contentrefresh();
            break;
        }
        return;
    }
    AddNew801(record, QStringLiteral(" 2"), code, marc);
}

// USMARC update: the first 040 gets a $d with the code unless one holds it.
// Answers the new $d, or nullptr.
subfield* Mark040(field& f, const QString& code) {
    if (!f.subfields) return nullptr;
    colsubfield& subs = *f.subfields;
    // A $d that holds the code in any letter case is enough; nullptr then tells the caller that
    // the grid needs no new row.
    for (int s = 1; s <= subs.count(); ++s)
        if (subs.Item(s).subid == QLatin1String("|d") && subs.Item(s).subcontent.toUpper() == code) return nullptr;
    subfield* added = nullptr;
    if (subs.count() > 0 && subs.Item(subs.count()).subid == QLatin1String("|e"))
        added = subs.insert(QStringLiteral("|d"), code, subs.count());
    else
        added = &subs.append(QStringLiteral("|d"), code);
    f.content = f.contentrefresh();
    return added;
}

void MarkLeaderCorrected(colfield& record, RecordGrid* grid) {
    if (record.count() < 1) return;
    field& leader = record.Item(1);
    // Only status "n" becomes "c"; any other first character stays, so a repeated call changes
    // nothing.
    if (!leader.content.startsWith(QLatin1Char('n'))) return;
    leader.content[0] = QLatin1Char('c');
    if (!grid || grid->Rows() <= 2 || grid->TextMatrix(2, 2) != QLatin1String("000")) return;
    grid->SetRowStatus(2, 2, QStringLiteral("update"));
    grid->SetNodeStatusImage(grid->NodeByNumber(grid->RowData(2)), 2, QStringLiteral("update"));
}

bool CoreChanged(const SourceFieldsWindow& w) {
    // Without a working copy there is nothing to compare, which counts as unchanged.
    return w.Mcolfield_allRecord &&
           CoreFieldsChanged(w.Ms_marcstring, w.n_language, *w.Mcolfield_allRecord, w.col_serverrecord);
}

// A field's grid rows shown from the field again.
void ReloadFieldRows(RecordGrid* grid, field& f) {
    if (!grid) return;
    GridNode* node = FieldNodeOf(*grid, f);
    if (!node) return;
    const int row = grid->FindNodeRow(node->Key());
    if (row <= 0) return;
    grid->ReloadSubfieldRows(row, node);
}

bool Holds(const colfield& record, const field* f) {
    // Compares addresses and does not read through `f`, so it can be asked about a field that is
    // already gone.
    for (int i = 1; i <= record.count(); ++i)
        if (&record.Item(i) == f) return true;
    return false;
}

}  // namespace

void SetSourceFieldsClock(std::function<QDate()> clock) { Clock() = std::move(clock); }

// The answer is the number of fields that stay in front of a new 801, or -1 for the end. In 001,
// 200, 801, 801, 905 it is 4, behind the last 801; in 001, 200, 905 it is 2, in front of the first
// 8XX or 9XX; with an 801 in last place it is -1.
int SourceFieldPosition(const colfield& record) {
    if (record.count() == 0) return -1;
    int last801 = 0;
    int first8or9 = 0;
    for (int i = 1; i <= record.count(); ++i) {
        const QString& tag = record.Item(i).id;
        if (tag == QLatin1String("801")) last801 = i;
        if (first8or9 == 0 && (tag.startsWith(u'8') || tag.startsWith(u'9'))) first8or9 = i;
    }
    if (last801 == 0 && first8or9 == 0) return -1;
    if (last801 == 0) return first8or9 - 1;
    if (last801 == record.count()) return -1;
    return last801;
}

void AddSourceFields(colfield& record, bool refreshGrid, const QString& catalogLevel,
                     const SourceFieldsWindow& window) {
    RecordGrid* grid = refreshGrid ? window.grid : nullptr;
    const QString& marc = window.Ms_marcstring;
    if (!IsUnionUpdate(record)) {
        // A new record: only CNMARC marks the creating agency.
        if (marc != QLatin1String("cnmarc")) return;
        // The working copy decides, not `record`: if it has an 801, nothing is changed.
        if (window.Mcolfield_allRecord && FindField(*window.Mcolfield_allRecord, QStringLiteral("801"), {}) > 0)
            return;
        const QString code = RegionCode();
        if (code.isEmpty()) return;
        // Runs backwards so that a deletion does not shift the positions still to be visited.
        for (int i = record.count(); i >= 1; --i)
            if (record.Item(i).id == QLatin1String("801")) record.Delete(i);
        AddNew801(record, QStringLiteral(" 0"), code.toUpper(), marc);
        if (grid) RefreshWindow(*grid, window);
        return;
    }
    const QString code = RegionCode().toUpper();
    if (code.isEmpty()) return;
    if (!CoreChanged(window) || !(catalogLevel == QLatin1String("X") || window.n_language == 3)) return;
    if (marc == QLatin1String("cnmarc")) {
        Mark801(record, code, marc);
        if (grid) RefreshWindow(*grid, window);
    } else if (marc == QLatin1String("usmarc")) {
        if (field* f040 = MarcRecordEdit(record).field("040").get()) {
            subfield* added = Mark040(*f040, code);
            if (grid && added) ShowNew040Subfield(*grid, *f040, *added);
        }
    }
    // Reached also when the 801 or 040 needed no change. It comes after the grid refresh, so the
    // row and node it marks are the ones now shown.
    MarkLeaderCorrected(record, grid);
}

void RestoreSourceFields(colfield& record, const SourceFieldsWindow& window) {
    if (!window.Mcolfield_allRecord) return;
    const colfield& working = *window.Mcolfield_allRecord;
    const QString& marc = window.Ms_marcstring;
    const MarcRecordView sent(record);
    // A record that is not new and whose 001 begins with "VSK " is taken as level "X" at once;
    // GetCatalogLevel decides for the rest.
    const QString level = !IsNewRecord(working) && sent.field("001").content().startsWith(QLatin1String("VSK "))
                              ? QStringLiteral("X")
                              : GetCatalogLevel(working, marc, window.n_material, window.n_language);
    if (!AsksUnionUpdate(sent.field("099"))) return;
    if (RegionCode().isEmpty()) return;
    if (!(level == QLatin1String("X") || window.n_language == 3) || !CoreChanged(window)) return;

    if (marc == QLatin1String("cnmarc")) {
        // The record's 8XX fields go; the working copy's take their place in
        // front of the first 9XX field, in the working copy's order.
        int first9 = 0;
        // No step forward after a deletion, because the next field moves into the freed position.
        // In 001, 200, 801, 801, 905 both 801s go at position 3 and first9 becomes 3. 8XX fields
        // behind the first 9XX are not touched.
        for (int i = 1; i <= record.count();) {
            const QString& tag = record.Item(i).id;
            if (tag.startsWith(u'9')) {
                first9 = i;
                break;
            }
            if (tag.startsWith(u'8')) record.Delete(i);
            else ++i;
        }
        for (int i = 1; i <= working.count(); ++i) {
            const field& f = working.Item(i);
            if (f.id.startsWith(u'9')) break;
            if (!f.id.startsWith(u'8')) continue;
            // Each insert pushes the 9XX back by one, so first9 grows with it and the order is
            // kept: starting from 3, the positions passed are 2, then 3.
            if (first9 > 0) InsertFieldAsItStands(record, f, first9++ - 1);
            else AppendFieldAsItStands(record, f, marc);
        }
    } else if (marc == QLatin1String("usmarc")) {
        const int place = MarcRecordView(record).position("040");
        if (place > 0) record.Delete(place);
        if (const int own = MarcRecordView(working).position("040"); own > 0)
            InsertFieldAsItStands(record, working.Item(own), place - 1);
    }
    if (record.count() >= 1 && working.count() >= 1) {
        // Only the first character of the leader is taken over, the one that MarkLeaderCorrected
        // may have changed; the rest stays as sent.
        QString& status = record.Item(1).content;
        const QString& wanted = working.Item(1).content;
        if (!status.isEmpty() && !wanted.isEmpty()) status[0] = wanted.at(0);
    }
}

void ResubmitAsUpdate(colfield& Mcolfield_allRecord, RecordGrid* grid, const std::function<void()>& runSubmission) {
    MarcFieldEdit f099 = MarcRecordEdit(Mcolfield_allRecord).field("099");
    field* f = f099.get();
    if (!f) return;
    // Saved because the $b "u" is meant for this one submission; the 099 is rebuilt from this text
    // afterwards.
    const QString before = f->content;
    f099.removeSubfields(u'b');
    if (IsNewRecord(Mcolfield_allRecord)) {
        f->content = f->contentrefresh();
    } else {
        f099.addSubfield(u'b', QStringLiteral("u"));
        // The grid shows the field as it is sent, bound to its present subfields.
        ReloadFieldRows(grid, *f);
        if (runSubmission) runSubmission();
        // The submission may have removed or replaced the field, and `f` would then point to
        // nothing, so this check comes before it is read again.
        if (!Holds(Mcolfield_allRecord, f)) return;
    }
    if (f->content == before) return;
    Mcolfield_allRecord.RebuildSubfields(*f, before);
    ReloadFieldRows(grid, *f);
}
