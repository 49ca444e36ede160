#pragma once
// Switching an editor window's record to another template (切换模板), for
// both editor windows.  The template is read first, so a template that
// yields nothing changes nothing (the window's kind comes back); then the
// window takes the template's name, the editing marks of the record it had
// are cleared (no cell is being edited, no inserted row waits) and the
// record built from the template is shown.  What reading, the kind and
// showing mean is the window's (TemplateSwitchSteps): the bibliographic
// window reads the template into its three record copies, the authority
// window builds a new record from its template records.
#include <QString>

class RecordGrid;
struct CellEditState;

class TemplateSwitchSteps {
public:
    virtual ~TemplateSwitchSteps() = default;
    // Keeps the window's record kind as it stands; puts it back.
    virtual void KeepKind() = 0;
    virtual void RestoreKind() = 0;
    // The record kind a template's file name gives.
    virtual void TakeKindOf(const QString& path) = 0;
    // Reads the template as the window's next record; false when it yields
    // nothing (the user has been told why).
    virtual bool ReadTemplate(const QString& path) = 0;
    // The window's template is `path` from now on.
    virtual void TakeTemplateName(const QString& path) = 0;
    // Builds (where needed) and shows the record read.
    virtual void ShowTemplateRecord() = 0;
};

// True when the window switched to the template at `path`.
bool SwitchTemplate(const QString& path, RecordGrid& grid, CellEditState& state, TemplateSwitchSteps& steps);
