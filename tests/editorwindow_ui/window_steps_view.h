#pragma once
// The view of an editor window with its window steps (finishing a cell edit,
// the record's kind from a file name, placing the window, the step after a
// load) open to a test: every call goes to the window, except the steps a
// test replaces.  The record-file and template commands take the window's
// steps from the view they are given.
#include "editor/editor_view.h"

#include <QString>

#include <functional>

namespace ewtest {

class WindowStepsView : public EditorView {
public:
    explicit WindowStepsView(EditorView& window) : m_window(window) {}

    // Replacements of the window's steps; unset: the window's own.
    std::function<void()> finishCellEdit;
    std::function<void(const QString& file)> detectRecordKind;
    std::function<void()> placeWindow;
    std::function<void()> afterRecordLoaded;

    void FinishCellEdit() override {
        if (finishCellEdit) finishCellEdit();
        else m_window.FinishCellEdit();
    }
    void DetectRecordKind(const QString& file) override {
        if (detectRecordKind) detectRecordKind(file);
        else m_window.DetectRecordKind(file);
    }
    void PlaceWindow() override {
        if (placeWindow) placeWindow();
        else m_window.PlaceWindow();
    }
    void AfterRecordLoaded() override {
        if (afterRecordLoaded) afterRecordLoaded();
        else m_window.AfterRecordLoaded();
    }

    void MoveCursor(int row, int col) override { m_window.MoveCursor(row, col); }
    void ReopenCellEditor() override { m_window.ReopenCellEditor(); }
    void AdjustCurrentRowHeight() override { m_window.AdjustCurrentRowHeight(); }
    void ScrollRowToTop(int row) override { m_window.ScrollRowToTop(row); }
    void FocusGrid() override { m_window.FocusGrid(); }
    void ProcessEvents() override { m_window.ProcessEvents(); }
    void SelectTreeNode(GridNode* node) override { m_window.SelectTreeNode(node); }
    int CommitCellEdit(int source, int show) override { return m_window.CommitCellEdit(source, show); }
    void ClickNode(GridNode* node) override { m_window.ClickNode(node); }
    void LeaveCell() override { m_window.LeaveCell(); }
    void RunCommand(const QString& id) override { m_window.RunCommand(id); }
    void EnableSpecialChars(bool on) override { m_window.EnableSpecialChars(on); }
    void EnableAddField(bool on) override { m_window.EnableAddField(on); }
    void CheckSpanSwitch(bool on) override { m_window.CheckSpanSwitch(on); }
    bool PickSpecialChar(SpecialCharRequest& request) override { return m_window.PickSpecialChar(request); }
    void AddPinyinSubfield(const QString& tag, const QString& code, int mode) override {
        m_window.AddPinyinSubfield(tag, code, mode);
    }
    void CreateDependentFields(int row, const QString& flag) override { m_window.CreateDependentFields(row, flag); }

private:
    EditorView& m_window;
};

}  // namespace ewtest
