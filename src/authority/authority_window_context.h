#pragma once
// What a subsystem may use of an authority editor window: the window's
// context.  Commands that other subsystems add to the authority window (the
// coded-data editor of a MARC 21 authority 008) are functions over this
// interface (authority_command_registry.h); they never see the window's
// class or its widgets.
#include <QString>

class AuthorityEditor;
class QWidget;
class UserPrompts;

class AuthorityWindowContext {
public:
    virtual ~AuthorityWindowContext() = default;

    // The window's editor: the working record, its kind, the grid and tree
    // model and the strip's boxes.
    virtual AuthorityEditor& Editor() = 0;
    // Ends the pending edit of the editors over the grid (with its
    // questions) before a command reads the record.
    virtual void FinishCellEdit() = 0;
    // The parent of the command's dialogs (the window).
    virtual QWidget* DialogParent() = 0;
    // The prompts of the process (message boxes, input and file dialogs).
    virtual UserPrompts& Prompts() = 0;
    // The strip and the tree show what the editor holds now.
    virtual void ShowStrip() = 0;
};
