// A field cut in the editor window as a cataloguer cuts it: a click on its
// tag cell, then Ctrl+D.
#pragma once

#include "editor/ui/record_grid_control.h"
#include "editorwindow/ui/Formbm.h"
#include "ui_input.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

inline void CutFieldByKeys(Formbm* w, const QString& tag) {
    RecordGrid& g = w->state.grid;
    const GridNode* f = g.NodeByKey(g.GetTagNodeKey(tag, 1));
    ASSERT_TRUE(f) << tag.toStdString();
    RecordGridControl* c = w->GridControl();
    const QModelIndex cell = c->GridIndex(g.FindNodeRow(f->Key()), 2);
    c->scrollTo(cell);
    QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, c->visualRect(cell).center());
    QApplication::processEvents();
    PressKey(c->EditorWidget() ? c->EditorWidget() : static_cast<QWidget*>(c), Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
}
