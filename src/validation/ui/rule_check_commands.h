#pragma once
// Connects the rule checker to the editor window: the window's CheckMarc
// (readflag, checkstr) runs the checker over its working record and format,
// and a "约束检查" item after 数据检测 in its edit menu opens the constraint
// check dialog for that window.  Called once at start-up; tests call it
// directly (calling it again changes nothing).
class Formbm;

void InstallRuleCheckCommands();

// Opens the constraint check dialog for `window`, modal.
void ShowRuleCheckDialog(Formbm& window);
