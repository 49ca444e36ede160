// Committing a typed tag or a chosen code of the authority editor: the
// shared commits of the editor core (EditorEditing::AddNewField and
// AddNewSubfield) with what the authority window's boxes add to them.
#include "authority/authority_editor.h"

#include "platform/process_state.h"

namespace {

QString Label(int i) { return AppState().str_label.value(i); }

}  // namespace

bool AuthorityEditor::CommitTypedTag() {
    int show = -1;
    return !m_editing->AddNewField(0, show);
}

void AuthorityEditor::CommitChosenCode() {
    int show = -1;
    if (m_editing->AddNewSubfield(0, show) != 0) return;
    // Refused in the strip: the indicator or code box gets back what the
    // row shows.
    GridNode* cur = m_grid.node_current;
    if (flag_gridedit == -1 || !cur) return;
    const int r = m_grid.FindNodeRow(cur->Key());
    CurrentRowHolder& h = m_grid.holder;
    if (m_grid.n_rowkind == 2) {
        h.Label3 = Label(9);
        h.maskedbox2 = IndicatorsTyped(m_grid.TextMatrix(r, 3));
    } else {
        h.maskedbox2 = m_grid.TextMatrix(r, 4);
    }
}
