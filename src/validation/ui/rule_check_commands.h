#pragma once
// Connects the rule checker to the editor window: "约束检查" (`mnucheckmarc`,
// the edit menu's item after 数据检测) opens the constraint check dialog for
// that window.  The local save and the dialog run the checker's core
// (validation/rule_checker.h) over the window's working record themselves.
class EditorWindowContext;

// Registers "mnucheckmarc" in the editor window's registry.  Called once at
// start-up; tests call it directly (calling it again changes nothing).
void RegisterRuleCheckCommands();

// Opens the constraint check dialog for `window`, modal.
void ShowRuleCheckDialog(EditorWindowContext& window);
