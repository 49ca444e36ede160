#pragma once
// The cataloguing aids as commands of the editor window and the search
// window: pinyin (生成所有拼音, 生成拼音子字段 and the pinyin subfield after a
// commit), the holdings field, the fields derived from 010 and 200, the
// library code, the start of an authority lookup (Ctrl+L) and the transfer
// of the heading it hands back, and the ISBN table window.
//
// The editor commands reach the window only through its context; the
// dialogs they need (the pinyin chooser, the prefix dialog) are made over
// the context's dialog parent for the one command.

// Registers the aids in EditorCommandRegistry(), EditorServices() and
// SearchWindowCommandRegistry().  Run once at start-up.
void RegisterEditorAidsCommands();
