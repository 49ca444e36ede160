// The content column of CommitCellEdit: a field row's typed text is turned
// into subfields and stored (a linked authority heading keeps the subfields
// its authority record gave it); a subfield row's data is trimmed by its
// rule and stored; the record's kind is derived again where the leader,
// 001, 008 or 100 changed.
#include "editor/cell_commit.h"

#include "aids/controlled_subfields.h"
#include "aids/material_language.h"
#include "editor/cell_commit_support.h"
#include "editor/editor_profile.h"
#include "editor/editor_view.h"
#include "editor/subfield_text.h"
#include "platform/like_pattern.h"
#include "platform/message_tables.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"

namespace {
const QString kUpdate = QStringLiteral("update");

QString RTrim(const QString& s) { return TrimTrailingBlanks(s); }

// The placement order of a linked heading's subfields, by format and tag.
QString PlacementOrder(const QString& marc, const QString& tag) {
    if (marc == QLatin1String("cnmarc")) {
        if (tag == QLatin1String("701") || tag == QLatin1String("702")) return QStringLiteral("aAbcdgfp4537");
        if (tag == QLatin1String("500")) return QStringLiteral("aAbhiklmnqrsuwvxyz237");
    } else if (marc == QLatin1String("usmarc")) {
        if (tag == QLatin1String("100") || tag == QLatin1String("110") || tag == QLatin1String("111"))
            return QStringLiteral("abcq9defgklnptu407");
        if (tag == QLatin1String("700") || tag == QLatin1String("710") || tag == QLatin1String("711"))
            return QStringLiteral("abcdefghklmnopqrstux345907");
    }
    return {};
}

// The link subfields an authority-controlled field that is not linked loses
// (first occurrence of each, in order); none for other tags.
QStringList LinkSubfieldsToDrop(const QString& marc, const QString& tag) {
    static const QStringList cn{QStringLiteral("701"), QStringLiteral("702"), QStringLiteral("500")};
    static const QStringList us{QStringLiteral("100"), QStringLiteral("110"), QStringLiteral("111"),
                                QStringLiteral("700"), QStringLiteral("710"), QStringLiteral("711")};
    if (marc == QLatin1String("cnmarc") && cn.contains(tag)) return {QStringLiteral("|3"), QStringLiteral("|7")};
    if (marc == QLatin1String("usmarc") && us.contains(tag)) return {QStringLiteral("|0"), QStringLiteral("|7")};
    return {};
}

// Two characters at 1-based position p of d equal "|7".
bool Bar7At(const QString& d, qsizetype p) { return p >= 1 && d.mid(p - 1, 2) == QLatin1String("|7"); }

}  // namespace

// The grid text of an authority-controlled heading without its trailing $7
// subfields (short ones, then up to two of 8, 10 or 11 data characters); the
// record keeps them.
QString HideTrailingSubfield7(QString d) {
    const qsizetype start = d.size() > 5 ? d.size() - 5 : 1;
    const qsizetype at = d.indexOf(QLatin1String("|7"), start - 1);
    if (at >= 0) d = d.left(at);
    if (d.size() > 9) {
        const qsizetype len = d.size();
        int k = 0;
        if (Bar7At(d, len - 9)) k = 9;
        else if (len > 11 && Bar7At(d, len - 11)) k = 11;
        else if (len > 12 && Bar7At(d, len - 12)) k = 12;
        if (k > 0) {
            d = d.left(d.size() - k - 1);
            if (d.size() > k && Bar7At(d, d.size() - k)) d = d.left(d.size() - k - 1);
        }
    }
    return d;
}

int EditorEditing::CommitContent(int mode, int& showMessages) {
    RecordGrid& g = G();
    if (g.Row() < 0 || g.Row() >= g.Rows()) return 0;
    const ShownText typed = g.GetEditCellTyped(mode != 0);
    const QString& txt = typed.shown;
    // Back at the text it began from, each character standing for what it
    // did then: nothing to store.  (A sign typed over the control character
    // it shows looks the same and is a change.)
    if (txt == m_grid.Edit().began && typed.stands == g.RecordedStandsAt(g.n_editrow, 5)) {
        g.SetCellEditMark(g.Row(), g.Col(), 0);
        g.Edit().changed = 0;
    }
    if (!(Marked(g.Row(), g.Col()) && g.Edit().changed == 1)) {
        CommonEnding(mode);
        return -1;
    }
    return CommitTypedContent(typed, mode, showMessages);
}

bool EditorEditing::KeepsTypedContent(const QString& tag) const {
    const QString& marc = m_s.Ms_marcstring;
    if (m_grid.context().profile.trimTrailingBlanksOnly) return FieldKeepsBlanks(marc, tag);
    return tag == QLatin1String("000") || (marc == QLatin1String("usmarc") && tag == QLatin1String("008"));
}

int EditorEditing::CommitTypedContent(const ShownText& typed, int mode, int showMessages) {
    RecordGrid& g = G();
    const QString& marc = m_s.Ms_marcstring;
    GridNode* cur = g.node_current;
    if (!cur) {
        CommonEnding(mode);
        return -1;
    }
    // What the text stands for: every character the cataloguer did not
    // touch as the record holds it (a sign its control character, a real
    // sign or broken bar itself), every one typed or pasted for what it
    // looks like, as the editor took each change where it was made.  Line
    // breaks at its end (a line copied with its end) only end it.
    QString txt = typed.stands.size() == typed.shown.size() ? typed.stands : typed.shown;
    while (txt.endsWith(QLatin1Char('\n')) || txt.endsWith(QLatin1Char('\r'))) txt.chop(1);
    const ShownText held = g.ShownRecordText(*cur, 5);
    // Control characters pasted into the text (separators and line breaks
    // would end the field or the record early in the written file; tabs and
    // the others would be stored unseen): the text is refused whole and
    // stays where it was typed.  Line breaks at its end (a line copied with
    // its end) only end it.  Those the record already held there are the
    // cataloguer's data and stay.
    if (AddsRecordControls(txt, held.stands)) {
        if (showMessages != 0) MsgBox(kControlCharactersRefused);
        return 0;
    }
    int fieldRow = 0;
    if (g.n_rowkind == 2) {
        const QString tag = cur->Tag;
        if (tag == QLatin1String("000")) {
            // The leader keeps /05-09 and /17-18, and /19 in a MARC 21
            // record (records/leader_field.h); the writer computes the
            // others.  A longer text would show in the row what no saved
            // record holds: it is refused and stays typed.  A shorter one is
            // the positions it fills, the rest blank, as the record is
            // written and read back.
            const QString recordType = RuleTreeKindOf(marc).recordType;
            const qsizetype kept = KeptLeaderLength(recordType);
            if (txt.size() > kept) {
                if (showMessages != 0) MsgBox(LeaderTooLongMessage(recordType));
                return 0;
            }
            txt = txt.leftJustified(kept, QLatin1Char(' '));
        }
        // Blanks at its ends go; a tab the record holds at the end of its
        // last subfield is its data, and stays.
        const QString trimmed = TrimLeadingBlanks(TrimTrailingBlanks(txt));
        if (!trimmed.isEmpty() && !KeepsTypedContent(tag) &&
            GetRuleValue(marc, tag, QStringLiteral("nosubfieldflag")) == QLatin1String("False") &&
            !trimmed.startsWith(QLatin1Char('|'))) {
            if (showMessages != 0) MsgBox(Message(46));
            return 0;
        }
        const field* shown = RecordGrid::FieldOfNode(cur);
        if (shown && !shown->subfields && shown->indicator.isEmpty() && !KeepsTypedContent(tag)) {
            // A control field has no subfields: a bar in its data is data
            // (the fill character of a MARC 21 007), and the blanks beside
            // it are positions, which the subfield parse would trim away.
            txt = trimmed;
        } else if (!KeepsTypedContent(tag)) {
            const std::optional<QString> parsed = ParseSubfieldText(trimmed, tag, marc, Record());
            // A text the parser cannot split (a bar as its last character)
            // stays typed and pending: nothing is stored.
            if (!parsed) return 0;
            txt = *parsed;
        }
        if (g.TextMatrix(g.n_editrow, 2).isEmpty()) {
            CommonEnding(mode);
            return -1;
        }
    } else if (g.n_rowkind == 3) {
        if (!cur->parent) {
            CommonEnding(mode);
            return -1;
        }
        fieldRow = g.FindNodeRow(cur->parent->Key());
        if (g.TextMatrix(fieldRow, 2).isEmpty()) {
            CommonEnding(mode);
            return -1;
        }
    } else {
        CommonEnding(mode);
        return -1;
    }
    if (g.n_currow < 1 || g.n_currow >= g.Rows()) return 0;
    return g.n_rowkind == 2 ? CommitFieldContent(mode, txt) : CommitSubfieldContent(mode, txt);
}

int EditorEditing::CommitFieldContent(int mode, const QString& txtIn) {
    RecordGrid& g = G();
    FieldEditState& st = S();
    const QString& marc = m_s.Ms_marcstring;
    const QString tag = g.TextMatrix(g.n_editrow, 2);
    QString txt = txtIn;
    // The content the field takes (the row reads it from the record).
    std::optional<QString> value;
    const bool controlledField = !GetRuleValue(marc, tag, QStringLiteral("guifan_attr")).isEmpty();
    if (tag == QLatin1String("000") || tag == QLatin1String("008") || KeepsTypedContent(tag)) {
        value = txt;
    } else if (!controlledField) {
        value = RTrim(txt);
    } else {
        // The stored field this row shows.
        field* stored = RecordGrid::FieldOfNode(g.node_current);
        if (!stored || g.RecordIndexOf(stored) == 0) throw RuntimeError(91, QStringLiteral("Object variable not set"));
        const QString storedTag = stored->id;
        const QString storedContent = stored->content;
        const QString marker = LinkMarker(marc);
        const bool linked = !marker.isEmpty() && storedContent.contains(marker);
        if (linked) {
            // A linked heading keeps the subfields its authority record
            // gave it; what was typed is merged in.
            const QString order = PlacementOrder(marc, storedTag);
            const QString controlled = GetControlledSubfields(marc, storedTag);
            colsubfield merged;
            MergeHeadingSubfields(merged, storedContent, order, controlled, false, true);
            MergeHeadingSubfields(merged, RTrim(txt), order, controlled, true, marc == QLatin1String("usmarc"));
            const int before = stored->subfields ? stored->subfields->count() : 0;
            bool differs = merged.count() != before;
            for (int i = 1; !differs && i <= merged.count(); ++i)
                differs = merged.Item(i).subid != stored->subfields->Item(i).subid ||
                          merged.Item(i).subcontent != stored->subfields->Item(i).subcontent;
            if (differs) {
                QString shown;
                for (int i = 1; i <= merged.count(); ++i) shown += merged.Item(i).subid + merged.Item(i).subcontent;
                value = shown;
            }
        } else {
            for (const QString& code : LinkSubfieldsToDrop(marc, storedTag)) txt = RemoveSubfieldText(txt, code);
            value = RTrim(txt);
        }
    }
    if (value) {
        st.str_updatetext = *value;
        Edits().ApplyFieldEdit(kUpdate, tag, 2, 0, nullptr, 0);
        // The strip's content box shows what the field took, as its row
        // shows it.
        if (InStrip()) g.HoldStripContent(g.node_current);
        // The strip's commit leaves the row's look to the reload of its
        // subfield rows; the grid's editors mark the row changed.
        if (!InStrip()) {
            g.SetRowStatus(g.n_currow, 2, kUpdate);
            g.SetNodeStatusImage(g.node_current, 2, kUpdate);
        }
        g.ReloadSubfieldRows(g.n_editrow, g.node_current);
    }
    // The edit is stored (or there was nothing to store): the row shows the
    // record, and an editor still open on it continues from that.
    const int row = g.node_current ? g.FindNodeRow(g.node_current->Key()) : g.Row();
    if (row > 0 && row < g.Rows()) g.DropOwnText(row, 5);
    if (g.Row() > 0 && g.Row() < g.Rows()) g.SetCellEditMark(g.Row(), g.Col(), 0);
    if (mode == 0 && row > 0 && row < g.Rows()) g.EditText = g.TextMatrix(row, 5);
    g.Edit().changed = 0;
    const QString nodeTag = g.node_current ? g.node_current->Tag : QString();
    if (RuleTreeKindOf(marc).authority) {
        // An authority record has no material or language to derive.
    } else if (nodeTag == QLatin1String("000")) {
        const field* leader = RecordGrid::FieldOfNode(g.node_current);
        const QString kept = leader ? leader->content : QString();
        SetMaterialType(kept.mid(1, 1), kept.mid(2, 1), marc, m_s.n_material);
    } else if (marc == QLatin1String("cnmarc") && (nodeTag == QLatin1String("001") || nodeTag == QLatin1String("100"))) {
        DetectCnmarcLanguage(Record(), m_s.n_language);
    } else if (marc == QLatin1String("usmarc") && (nodeTag == QLatin1String("001") || nodeTag == QLatin1String("008"))) {
        DetectUsmarcLanguage(Record(), m_s.n_language);
    }
    CommonEnding(mode);
    return -1;
}

int EditorEditing::CommitSubfieldContent(int mode, const QString& txt) {
    RecordGrid& g = G();
    const QString& marc = m_s.Ms_marcstring;
    GridNode* cur = g.node_current;
    const int fieldRow = g.FindNodeRow(cur->parent->Key());
    const QString fieldTag = g.TextMatrix(fieldRow, 2);
    const QString code = g.TextMatrix(g.n_editrow, 4);
    const QString flag = GetRuleValue(marc, fieldTag, QStringLiteral("specialflag"), code);
    const QString fieldText = g.TextMatrix(fieldRow, 5);
    const QString marker = LinkMarker(marc);
    const bool linked = !GetRuleValue(marc, fieldTag, QStringLiteral("guifan_attr")).isEmpty() &&
                        !marker.isEmpty() && fieldText.contains(marker);
    const QString rowCode = g.TextMatrix(g.n_currow, 4);
    // A subfield the link keeps: nothing typed is stored, the row shows the
    // record again.
    const auto putBack = [&] {
        g.DropOwnText(g.n_currow, 5);
        g.EditText = g.TextMatrix(g.n_currow, 5);
        CommonEnding(mode);
        return -1;
    };
    if (linked && rowCode.size() >= 2 && GetControlledSubfields(marc, fieldTag).contains(rowCode.at(1)))
        return putBack();
    const bool cn410Linked = marc == QLatin1String("cnmarc") && fieldTag == QLatin1String("410") &&
                             fieldText.contains(QLatin1String("|3VSK  "));
    if (cn410Linked && rowCode == QLatin1String("|3")) return putBack();
    // The subfield as it stood before this edit: the typed volume parts are
    // added to it, never to the typed text itself, so none appears twice.
    const QString before = cur->boundSubfield ? cur->boundSubfield->subcontent : m_grid.Edit().began;
    if (cn410Linked && rowCode == QLatin1String("|1") && Like(before, QStringLiteral("200??|a*"))) {
        QString value = before;
        for (const QString& part : txt.mid(5).split(QLatin1Char('|')))
            if (!part.isEmpty() && part.startsWith(QLatin1Char('v'))) value += QStringLiteral("|") + part;
        S().str_updatetext = value;
        Edits().ApplyFieldEdit(kUpdate, code, 3, fieldRow, nullptr, 0);
        g.DropOwnText(g.n_currow, 5);
        if (mode == 0) g.EditText = g.TextMatrix(g.n_currow, 5);
        g.node_curfield = cur->parent;
        g.SetRowStatus(g.n_currow, 3, kUpdate);
        g.SetNodeStatusImage(cur, 3, kUpdate);
        g.Edit().changed = 0;
        CommonEnding(mode);
        return -1;
    }
    const QString value = g.context().profile.trimTrailingBlanksOnly ? RTrim(txt) : TrimBySpecialFlag(txt, flag);
    S().str_updatetext = value;
    Edits().ApplyFieldEdit(kUpdate, code, 3, fieldRow, nullptr, 0);
    if (InStrip()) g.HoldStripContent(cur);
    // Stored: the row shows the record, and an editor still open on it
    // continues from that.
    g.DropOwnText(g.n_currow, 5);
    if (mode == 0) g.EditText = g.TextMatrix(g.n_currow, 5);
    g.node_curfield = cur->parent;
    if (!InStrip()) {
        g.SetRowStatus(g.n_currow, 3, kUpdate);
        g.SetNodeStatusImage(cur, 3, kUpdate);
    }
    g.SetCellEditMark(g.Row(), g.Col(), 0);
    g.Edit().changed = 0;
    if (flag == QLatin1String("P") && m_view && m_commitDerives)
        m_view->AddPinyinSubfield(g.TextMatrix(fieldRow, 2), code, mode);
    else if (flag == QLatin1String("A") && m_view && m_commitDerives)
        m_view->CreateDependentFields(fieldRow, QString());
    if (marc == QLatin1String("cnmarc") && g.node_current && g.node_current->parent &&
        g.node_current->parent->Tag == QLatin1String("100"))
        DetectCnmarcLanguage(Record(), m_s.n_language);
    CommonEnding(mode);
    return -1;
}
