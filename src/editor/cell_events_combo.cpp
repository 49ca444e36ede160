// The editing strip's subfield-code chooser.
#include "editor/cell_events.h"

#include "platform/process_state.h"
#include "platform/user_prompts.h"

// Offers the subfield codes the rules give for a tag, has the add callback run on Enter, and
// closes on losing focus while its marker still reads "0".
void Combo2Chooser::GotFocus(const QString& Ms_marcstring, const QString& tag, int& flag_newrow) {
    changeMarker = QStringLiteral("0");
    const QStringList members = Combo2Items(Ms_marcstring, tag);
    if (members.isEmpty()) {
        visible = false;
        droppedDown = false;
        flag_newrow = 0;
        MsgBox(AppState().str_message.value(4), vbOKOnly);
        return;
    }
    items = members;
    droppedDown = true;
}

void Combo2Chooser::KeyPress(int& keyAscii, const QString& label3, const std::function<int()>& canEdit,
                             const std::function<void()>& addNewSubfield, const std::function<void()>& focusContent) {
    // Tested before the Enter check, so a refusal swallows every key; an unset canEdit counts as
    // permission.
    if (canEdit && canEdit() == 0) {
        keyAscii = 0;
        MsgBox(AppState().str_message.value(22), vbOKOnly);
        return;
    }
    if (keyAscii != 13) return;
    // An Enter that fails this test leaves the list open and keyAscii at 13.
    if (label3 != AppState().str_label.value(10) || text.isEmpty()) return;
    if (addNewSubfield) addNewSubfield();
    visible = false;
    droppedDown = false;
    if (focusContent) focusContent();
}

void Combo2Chooser::LostFocus(int& flag_newrow) {
    // GotFocus sets "0"; under any other value the list stays open and flag_newrow is kept.
    if (changeMarker != QLatin1String("0")) return;
    visible = false;
    droppedDown = false;
    flag_newrow = 0;
}
