#include "editoraids/derived_fields.h"

#include "aids/isbn_prefix.h"
#include "aids/reference_store.h"
#include "editor/subfield_text.h"
#include "editoraids/editor_aids_window.h"
#include "editoraids/generated_fields.h"
#include "platform/error_reporter.h"
#include "records/record_model.h"

#include <memory>
#include <vector>

namespace {

struct IsbnResult {
    QString place;
    QString publisher;
    QString code;
};

IsbnResult SplitResult(const QString& result) {
    IsbnResult r;
    const qsizetype first = result.indexOf(QLatin1String("||"));
    r.place = result.left(first);
    const QString rest = result.mid(first + 2);
    const qsizetype second = rest.indexOf(QLatin1String("||"));
    r.publisher = second < 0 ? rest : rest.left(second);
    r.code = second < 0 ? QString() : rest.mid(second + 2);
    return r;
}

GridNode* FirstFieldNode(RecordGrid& g, const QString& tag) {
    if (!g.Root()) return nullptr;
    for (GridNode* n : g.Root()->children)
        if (n->Tag == tag) return n;
    return nullptr;
}

// The data of a subfield node as the record holds it (a TAB, the non-sort
// marks and a sign that looks like them each as they stand), never as its
// row shows it; the null text when the node shows no subfield now.
QString RecordedData(const RecordGrid& g, const GridNode* sub) {
    const subfield* s = sub ? g.LiveSubfield(sub) : nullptr;
    return s ? s->subcontent : QString();
}

// The same data in the edit form the field edits take (a bar in it as the
// grid's data bar), for a field built from it.
QString RecordedEditData(const RecordGrid& g, const QString& marc, const GridNode* sub) {
    const subfield* s = sub ? g.LiveSubfield(sub) : nullptr;
    const field* f = sub ? g.LiveField(sub) : nullptr;
    return s && f ? GridData(marc, f->id, s->subcontent) : QString();
}

// Blanks at both ends of a piece go; a TAB there is data and stays.
QString TrimBlanks(const QString& text) { return TrimLeadingBlanks(TrimTrailingBlanks(text)); }

// The field's subfields but those with a code in `drop`, as display content
// in the grid's form: a bar in a subfield's data is the broken bar, so that
// it stays data when the content is taken back (Rewrite).
QString ContentWithout(const QString& marc, const field& f, const QStringList& drop) {
    QString out;
    if (!f.subfields) return out;
    for (int i = 1; i <= f.subfields->count(); ++i) {
        const subfield& s = f.subfields->Item(i);
        if (s.subid.isEmpty() || drop.contains(s.subid)) continue;
        out += s.subid + GridData(marc, f.id, s.subcontent);
    }
    return out;
}

// Gives the field of `node` a new content, in the record, its row and its
// subfield rows, and makes it current.
void Rewrite(EditorAidsWindow& w, GridNode* node, const QString& content) {
    RecordGrid& g = w.grid;
    field* f = node->boundField;
    colfield* rec = w.record();
    const int index = rec ? g.RecordIndexOf(f) : 0;
    const int row = g.FindNodeRow(node->Key());
    if (index <= 0 || row <= 0) return;
    rec->marctype = w.marc();
    rec->RebuildSubfields(*f, content);
    TakeGridDataBars(w.marc(), *f);
    RebuildSubfieldRows(g, row, node, index);
    w.edits().ClickNode(node);
}

bool AlreadyThere(RecordGrid& g, const QString& tag, const QString& piece) {
    if (!g.Root()) return false;
    for (const GridNode* n : g.Root()->children) {
        if (n->Tag != tag || !n->boundField || !n->boundField->subfields) continue;
        const colsubfield& subs = *n->boundField->subfields;
        for (int i = 1; i <= subs.count(); ++i) {
            if (subs.Item(i).subid != QLatin1String("|a")) continue;
            // In the edit form, as the piece is.
            const QString have = TrimBlanks(GridData(g.context().marcType, tag, subs.Item(i).subcontent));
            if (!have.isEmpty() && (tag == QLatin1String("701") ? piece.startsWith(have) : piece == have)) return true;
            break;
        }
    }
    return false;
}

}  // namespace

void AddResponsibilityEntries(EditorAidsWindow& w, const QString& tag, const QString& statement) {
    QString text = statement;
    text.replace(QStringLiteral("，"), QStringLiteral(","));
    const QStringList pieces = text.split(QLatin1Char(','));
    const int n = w.grid.CountTagFields(tag, -1);
    int k = 0;
    for (int i = 0; i < pieces.size() && i < 3; ++i) {
        const QString piece = TrimBlanks(pieces[i]);
        if (piece.isEmpty() || AlreadyThere(w.grid, tag, piece)) continue;
        InsertFieldInOrder(w, tag, QStringLiteral("|a") + piece, QStringLiteral(" 0"), n + k + 1,
                           QStringLiteral("relate"));
        ++k;
    }
}

void CreateDependentFields(EditorAidsWindow& w, int row, const QString& specialflag) {
    RecordGrid& g = w.grid;
    if (specialflag == QLatin1String("gc")) {
        const GridNode* n = row > 0 && row < g.Rows() ? g.NodeOfRow(row) : nullptr;
        const field* f = n ? g.LiveField(n) : nullptr;
        AddRelatedHoldingsField(w, row, f ? f->indicator.right(1) : QString());
        return;
    }
    if (w.marc() != QLatin1String("cnmarc")) return;
    // The subfield just committed, as the record now holds it: its field's
    // tag, its code and its data, never the texts its row shows (a TAB
    // shows as an arrow, the non-sort marks as brackets).
    const GridNode* sub = g.n_editrow > 0 && g.n_editrow < g.Rows() ? g.NodeOfRow(g.n_editrow) : nullptr;
    const subfield* s = sub ? g.LiveSubfield(sub) : nullptr;
    const field* f = sub ? g.LiveField(sub) : nullptr;
    if (!s || !f || sub->Kind() != 3) return;
    const QString& tag = f->id;
    const QString& code = s->subid;
    if (tag == QLatin1String("010") && code == QLatin1String("|a")) CreateRelatedFields(w, QStringLiteral("isbn"));
    else if (tag == QLatin1String("200") && code == QLatin1String("|f"))
        AddResponsibilityEntries(w, QStringLiteral("701"), RecordedEditData(g, w.marc(), sub));
    else if (tag == QLatin1String("200") && code == QLatin1String("|g"))
        AddResponsibilityEntries(w, QStringLiteral("702"), RecordedEditData(g, w.marc(), sub));
}

void CreateRelatedFields(EditorAidsWindow& w, const QString& mode) {
    RecordGrid& g = w.grid;
    const bool all = mode == QLatin1String("all");
    try {
        if (all) {
            w.FinishCellEdit();
            g.SetCursor(g.Row(), 1);
            w.DoEvents();
        }
        if (!g.Root()) return;
        // What the walk reads, in grid (tree) order, before anything changes.
        QStringList isbns, statements701, statements702;
        for (const GridNode* f : g.Root()->children) {
            for (const GridNode* sub : f->children) {
                if (f->Tag == QLatin1String("010") && sub->text == QLatin1String("|a")) {
                    const QString isbn = RecordedData(g, sub);
                    if (!isbn.isEmpty()) isbns << isbn;
                } else if (all && f->Tag == QLatin1String("200") && sub->text == QLatin1String("|f")) {
                    statements701 << RecordedEditData(g, w.marc(), sub);
                } else if (all && f->Tag == QLatin1String("200") && sub->text == QLatin1String("|g")) {
                    statements702 << RecordedEditData(g, w.marc(), sub);
                }
            }
        }
        QList<IsbnResult> results;
        std::unique_ptr<ReferenceStore> store;
        for (const QString& isbn : isbns) {
            if (!store) store = ReferenceStore::Open();
            const QString result = LookupIsbnPrefix(isbn, *store, w.isbnDialogs);
            if (result.isEmpty()) {
                w.FocusGrid();
                continue;
            }
            results << SplitResult(result);
        }
        store.reset();
        for (const QString& s : statements701) AddResponsibilityEntries(w, QStringLiteral("701"), s);
        for (const QString& s : statements702) AddResponsibilityEntries(w, QStringLiteral("702"), s);
        if (results.isEmpty()) return;
        QString text102, text210;
        for (const IsbnResult& r : results) {
            text102 += QStringLiteral("|b") + r.code;
            text210 += QStringLiteral("|a") + r.place + QStringLiteral("|c") + r.publisher;
        }
        if (GridNode* n102 = FirstFieldNode(g, QStringLiteral("102")); n102 && n102->boundField)
            Rewrite(w, n102, ContentWithout(w.marc(), *n102->boundField, {QStringLiteral("|b")}) + text102);
        if (GridNode* n210 = FirstFieldNode(g, QStringLiteral("210")); n210 && n210->boundField)
            Rewrite(w, n210, text210 + ContentWithout(w.marc(), *n210->boundField, {QStringLiteral("|a"), QStringLiteral("|c")}));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void RebuildSubfieldRows(RecordGrid& grid, int fieldRow, GridNode* fieldNode, int fieldIndex) {
    if (!fieldNode) return;
    colfield* rec = grid.context().record;
    if (fieldIndex == -1 || !rec || fieldIndex < 1 || fieldIndex > rec->count()) {
        // Unbound for the moment, the field's rows are only removed.
        field* kept = fieldNode->boundField;
        grid.BindNode(fieldNode, nullptr);
        grid.ReloadSubfieldRows(fieldRow, fieldNode);
        grid.BindNode(fieldNode, kept);
        return;
    }
    grid.BindNode(fieldNode, &rec->Item(fieldIndex));
    grid.ReloadSubfieldRows(fieldRow, fieldNode);
}
