#pragma once
// The template commands of the bibliographic editor window: choosing the
// start template, switching to another template, setting the default
// template, saving over the template and saving as a new template.  The
// window's menus and toolbar call these.
#include <QString>

#include <optional>

class EditorView;
class Formbm;

// The load step's template choice: shows the chooser in "chg" mode; on OK
// sets the window's language, material, subtype, format and str_template
// from it (and, for "自定义模板", asks for the template file).  nullopt when
// the chooser or the file dialog was cancelled (nothing changed then).
std::optional<QString> ChooseStartTemplate(Formbm& w);

// "切换模板" (mnumoduleChg, toolbar "chgmodule"): loads another template as
// the window's record through the editors' template switch
// (editor/template_switch.h).  Edits not yet saved are asked about first
// (str_message 35); the window's template, kind and record change only
// after the new template was read.  The window's steps (finishing a cell
// edit, the kind from the template's name, placing, the step after a load)
// are those of `steps`, the window's own view unless given.  True when the
// window switched.
bool ChangeTemplate(Formbm& w);
bool ChangeTemplate(Formbm& w, EditorView& steps);

// "设置缺省模板" (mnumoddefault, toolbar "setmoduledef"): makes the window's
// template the one new windows start with.
void SetDefaultTemplate(Formbm& w);

// "保存模板" (mnutemplatesave): writes the record over the window's template
// (a module template only after "是否修改系统基本模板？"; No, or no template,
// saves as a new template instead).
void SaveTemplate(Formbm& w);

// "另存模板" (mnusaveastemplate): writes the record to a template file the
// user names; an existing file is replaced only after asking.
void SaveAsTemplate(Formbm& w);
