#pragma once
// The search settings and display rules: the eight search keys of the query
// dialog, the display fields and their rules, the sort fields, the batch size
// and the e-mail address, all under the application "D3950Urodir".
//
//   searchfield        cboCustomKey1..cboCustomKey8 = a query point caption or ""
//   lstCustomDisplay   one value per display field (name = value)
//   lstCustomOrder     one value per sort field, value = its position from 0
//   rule               one value per display rule (name = value)
//   tree_us, tree_cn   per rule: "<field> <subfield codes>" (query point 1003:
//                      "<field> <code> <field 2> <code 2>")
//   batch\batch        "10", "20" or "50"
//   institution\Email  the e-mail address
#include "platform/settings_store.h"

#include <QList>
#include <QString>
#include <QStringList>

// --- query points -------------------------------------------------------------

// The values of Query_Points in stored order: (use number, caption).
QList<SettingPair> QueryPointList();
QStringList QueryPointCaptions();
// The caption of query point 1003 ("" when there is none).
QString QueryPoint1003Caption();

// --- the search settings window ---------------------------------------------

struct DisplayRule {
    QString name;
    QString us;  // the stored tree_us value ("" when none)
    QString cn;  // the stored tree_cn value
};

constexpr int kSearchKeyCount = 8;

// What the window shows when it opens.  Loading stops early, with its
// message, when Query_Points or rule has no values.
struct SearchSettingsLoad {
    enum Stage {
        NoQueryPoints,  // "检索注册表为空，请用配置窗体添加检索点": everything stays empty
        NoRules,        // "显示配置注册表为空": keys and display fields loaded, no batch list
        Complete,
    } stage = NoQueryPoints;
    QStringList captions;   // the query point captions for the key lists
    QStringList keys;       // the eight stored keys (searchfield), "" when none
    QStringList display;    // lstCustomDisplay in stored order
    QList<DisplayRule> rules;
    QString batch;          // the stored batch size, "10" when empty
    QString email;          // institution\Email
};
SearchSettingsLoad LoadSearchSettings();

// The sort list: the stored positions of lstCustomOrder, slot by slot, kept
// only for names in the display list; a copy of the display list when
// nothing is stored.
QStringList BuildSortList(const QStringList& display);

// The tabs of the window.
enum SearchSettingsTab { kTabQuery = 0, kTabDisplay = 1, kTabSort = 2, kTabBatch = 3 };

// The window's state when OK is pressed.
struct SearchSettingsForm {
    int tab = kTabBatch;
    QStringList keys;     // the eight key texts
    QStringList display;  // display list items in list order
    QStringList sort;     // sort list items in list order
    QString batch;        // the chosen batch size, "" when none is chosen
    QString email;
};
// OK: stores what belongs to the tab showing, then the batch size and the
// e-mail address.  Returns false (with its message) when the window must stay
// open: all eight keys empty on the search tab ("没有合法的检索点", nothing
// stored) or no batch size ("请添入批量下载的参数", the tab's part stays stored).
bool ApplySearchSettings(const SearchSettingsForm& form);

void SaveSearchKeys(const QStringList& keys);
void SaveDisplayList(const QStringList& display);
void SaveSortList(const QStringList& sort);

// Deletes a display rule at once: every display list item of that name (and
// its lstCustomDisplay value), and its rule, tree_us and tree_cn values.
void DeleteDisplayRule(const QString& name, QStringList& display);

// "引入字段": appends a rule name to the display list.  `isTopNode` is false
// when no node or no rule node is selected ("请选择显示字段"); a name already
// listed gives "字段名重复".
bool IncludeDisplayField(const QString& name, bool isTopNode, QStringList& display);
// "去除字段": removes the selected item ("选择字段为空", "请选择删除条目").
bool ExcludeDisplayField(int selected, QStringList& display);
// "上移"/"下移": moves the selected item one place and returns its new index;
// -1 with "请选择条目" when nothing is selected.
int MoveListItemUp(QStringList& list, int selected);
int MoveListItemDown(QStringList& list, int selected);

// Which of the two move buttons a click in a list leaves enabled.
struct MoveButtons {
    bool up = false;
    bool down = false;
};
MoveButtons MoveButtonsFor(int count, int selected);

// --- the display-rule editor --------------------------------------------------

// The boxes of the editor.
struct DisplayRuleForm {
    QString name;
    QString usField, usSub, usField2, usSub2;
    QString cnField, cnSub, cnField2, cnSub2;
};

// Whether a rule name is the rule of query point 1003 (two pairs a format).
bool IsPairRule(const QString& name);

// Fills the field and subfield boxes from stored values.  Returns false when
// an ordinary value holds no blank (the boxes of that format stay empty).
bool ParseDisplayRule(const QString& name, const QString& usValue, const QString& cnValue, DisplayRuleForm& form);

// Every odd position (1, 3, 5 ...) holds "|".
bool OddPositionsAreBars(const QString& text);

// The message for the first check OK fails, or "" when the rule is sound.
QString ValidateDisplayRule(const DisplayRuleForm& form);

// The stored values of a sound rule.
QString ComposeUsValue(const DisplayRuleForm& form);
QString ComposeCnValue(const DisplayRuleForm& form);

// Stores rule\<name>, tree_us\<name> and tree_cn\<name>.
void StoreDisplayRule(const QString& name, const QString& usValue, const QString& cnValue);
