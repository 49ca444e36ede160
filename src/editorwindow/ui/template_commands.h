#pragma once
// The template commands of the bibliographic editor window: choosing the
// start template, switching to another template, setting the default
// template, saving over the template and saving as a new template.  The
// window's menus and toolbar call these.
#include <QString>

#include <functional>
#include <optional>

class Formbm;

// Steps of the window that the template commands run and the window itself
// owns: finishing a pending cell edit, reading the record's kind from a file
// name, placing the window and the common step after a load.  The window
// installs its own once (SetTemplateWindowSteps); a step left empty falls
// back to the least that keeps the commands sound: no cell edit to finish,
// the kind from the template name's grammar, no placing, and after a load
// the material from the leader, the caption's kind suffix and the grid font.
struct TemplateWindowSteps {
    std::function<void(Formbm&)> FinishCellEdit;
    std::function<void(Formbm&, const QString& file)> DetectRecordKind;
    std::function<void(Formbm&)> PlaceWindow;
    std::function<void(Formbm&)> AfterRecordLoaded;
};
void SetTemplateWindowSteps(TemplateWindowSteps steps);

// The load step's template choice: shows the chooser in "chg" mode; on OK
// sets the window's language, material, subtype, format and str_template
// from it (and, for "自定义模板", asks for the template file).  nullopt when
// the chooser or the file dialog was cancelled (nothing changed then).
std::optional<QString> ChooseStartTemplate(Formbm& w);

// "切换模板" (mnumoduleChg, toolbar "chgmodule"): loads another template as
// the window's record.  Edits not yet saved are asked about first
// (str_message 35); the window's template, kind and record change only
// after the new template was read.  True when the window switched.
bool SwitchTemplate(Formbm& w);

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
