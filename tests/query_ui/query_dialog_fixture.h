#pragma once
// Settings as the settings generator seeds them for the query dialog, and
// helpers that drive the dialog offscreen.
#include "platform/settings_store.h"
#include "query/ui/frmCustomField.h"
#include "query/ui/frmQuery.h"
#include "query/ui/query_value_cell.h"
#include "wait_limits.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Access points, the eight basic rows, the title and creator alternatives
// and the attribute lists.
inline void SeedQuerySettings() {
    SettingsBatch batch;
    const std::pair<const char*, const char*> points[] = {
        {"4", "题名"},     {"1003", "责任者"}, {"2003", "责任者(含规范)"}, {"21", "主题词"},
        {"7", "ISBN"},     {"8", "ISSN"},     {"12", "控制号"},           {"13", "分类号"},
        {"1018", "出版者"}, {"31", "出版日期"}, {"54", "语种"},            {"1031", "文献类型"},
        {"5", "丛编题名"}, {"1016", "任意词"},
    };
    for (const auto& [use, caption] : points) SaveSetting(kAppMain, "Query_Points", use, caption);
    const char* rows[] = {"题名", "责任者", "主题词", "ISBN", "ISSN", "分类号", "出版者", "控制号"};
    for (int i = 0; i < 8; ++i) SaveSetting(kAppMain, "searchfield", QStringLiteral("cboCustomKey%1").arg(i + 1), rows[i]);
    SaveSetting(kAppMain, "titlefield", "1", "题名");
    SaveSetting(kAppMain, "titlefield", "2", "丛编题名");
    SaveSetting(kAppMain, "creatorfield", "1", "责任者");
    SaveSetting(kAppMain, "relation", "equal", "3");
    SaveSetting(kAppMain, "relation", "not equal", "6");
    SaveSetting(kAppMain, "relation", "less than", "1");
    SaveSetting(kAppMain, "trunction", "right truncation", "1");
    SaveSetting(kAppMain, "trunction", "do not truncate", "100");
}

inline void SeedLimitSettings() {
    SaveSetting(kAppMain, "limit_field_selection", "member", "54,1031");
    SaveSetting(kAppMain, "limit_field_selection\\54", "1", "CHI--中文");
    SaveSetting(kAppMain, "limit_field_selection\\54", "2", "ENG--英文");
    SaveSetting(kAppMain, "limit_field_selection\\1031", "1", "a--图书");
}

// Loads and shows the dialog and waits until it is active.
inline void ShowQueryDialog(frmQuery& dlg) {
    dlg.Load();
    dlg.show();
    dlg.activateWindow();
    // The keys the tests send go to the active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg, kWaitLimitMs));
    QApplication::processEvents();
}

// The complex tab's tree as it shows: each node's text, its children in
// brackets after it ("and(题名 = 中国,Set2)").
inline QString TreeText(QTreeWidgetItem* item) {
    QString s = item->text(0);
    if (item->childCount()) {
        s += "(";
        for (int i = 0; i < item->childCount(); ++i) s += (i ? "," : "") + TreeText(item->child(i));
        s += ")";
    }
    return s;
}

inline QString ShownTree(const frmQuery& dlg) {
    QString s;
    for (int i = 0; i < dlg.treComplex->topLevelItemCount(); ++i) s += TreeText(dlg.treComplex->topLevelItem(i));
    return s;
}

// Runs `answer` on the attribute dialog as soon as it is shown modally.
inline void AnswerAttributeDialog(std::function<void(frmCustomField&)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* dlg = qobject_cast<frmCustomField*>(QApplication::activeModalWidget());
        if (!dlg) return;
        answer(*dlg);
    });
}

// Types a value and confirms the attribute dialog.
inline void AnswerValue(const QString& value, const QString& relation = {}) {
    AnswerAttributeDialog([value, relation](frmCustomField& d) {
        if (!relation.isEmpty()) {
            d.cmdmore_Click();
            d.cboRelation->setEditText(relation);
        }
        d.cboValue->setText(value);
        d.cmdFieldOK_Click();
    });
}
