#pragma once
// The coded-field editors, the controlled-vocabulary menu and the
// special-character picker as commands and services of the editor window
// and the search window's query dialog:
//   mnueditedit (also pop_edit and Ctrl+E)  the leader or position editor of the current row;
//   pop_controlledvol                       the vocabulary menu of the current subfield;
//   EditorServices().pickSpecialChar        Dlg_SpecialChar for "special", "specialall", mnuInsertS;
//   SearchWindowServicesRegistry().pickSpecialChar  the same picker for the query dialog's 插入符号.

// Registers them.  Run once at start-up.
void RegisterCodedFieldCommands();
