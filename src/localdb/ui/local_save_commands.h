#pragma once
// The editor window's save into the local temporary database
// ("存入客户端临时库": the menu item mnusavetodb, the toolbar key "savetodb"
// and the submission's local copy).
#include <QString>

class EditorWindowContext;

// Said after the rule checker's report when it refuses the record.
extern const QString kNotSavedAfterRuleCheck;

// The whole save of the window's record: presets and shows "上载状态设置"
// (a submission that saves first takes its confirmed answers for the
// upload), runs the rule checker, then the core save
// (localdb/local_save.h) on the file of the window's row (db_record), or on
// db_local for a record from no row.  Afterwards the window holds the row's
// number (n_recordid), its file and the user's id (str_editid).
void SaveToLocalDb(EditorWindowContext& window);

// Registers the save under "savetodb" in the editor window's registry.
// Called once at start-up; tests call it directly.
void RegisterLocalSaveCommands();
