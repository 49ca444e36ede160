#pragma once
// The submission command of the editor window (mnuSubmit: 提交, the toolbar
// keys "submit" and "USubmit", Ctrl+T): each window keeps one upload session
// (SubmissionSession) whose window side is the editor window itself.
class EditorWindowContext;
class SubmissionSession;

// Registers "mnuSubmit" in the editor's command registry, and the window
// services that connect the window's links to its session and set the union
// link up for the remote log-in.
void RegisterSubmitCommand();

// The upload session of an editor window (made the first time it is asked for).
SubmissionSession& SubmissionSessionOf(EditorWindowContext& w);
