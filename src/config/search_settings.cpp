/*
 * Loads and stores the search window's settings and the display rules behind it.
 * LoadSearchSettings fills the window, the list functions change only the lists passed to them,
 * and ApplySearchSettings writes the part that belongs to the showing tab. DeleteDisplayRule is
 * the exception among the list functions, as it also writes to the store at once. In the rule
 * editor, ParseDisplayRule turns stored text into boxes; on the way back the form goes through
 * ValidateDisplayRule, the Compose functions and StoreDisplayRule. IsPairRule decides at each of
 * these form steps whether a rule has one or two field and code pairs.
 */
#include "config/search_settings.h"

#include "config/setting_values.h"
#include "platform/resource_strings.h"
#include "platform/user_prompts.h"

#include <cmath>

namespace {

void Tell(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

const QString kSearchField = QStringLiteral("searchfield");
const QString kDisplay = QStringLiteral("lstCustomDisplay");
const QString kOrder = QStringLiteral("lstCustomOrder");

// Numbering starts at 1, so list index k - 1 belongs to key k.
QString KeyName(int k) { return QStringLiteral("cboCustomKey%1").arg(k); }

}  // namespace

// --- query points -------------------------------------------------------------

QList<SettingPair> QueryPointList() { return GetAllSettings(kAppMain, QStringLiteral("Query_Points")); }

QStringList QueryPointCaptions() {
    QStringList out;
    for (const auto& kv : QueryPointList()) out << kv.second;
    return out;
}

QString QueryPoint1003Caption() { return GetSetting(kAppMain, QStringLiteral("Query_Points"), QStringLiteral("1003")); }

// --- the search settings window ---------------------------------------------

SearchSettingsLoad LoadSearchSettings() {
    // The stage tells the caller how far loading got; it is set just before each return.
    SearchSettingsLoad out;
    out.captions = QueryPointCaptions();
    if (out.captions.isEmpty()) {
        Tell(ResString(3561));
        out.stage = SearchSettingsLoad::NoQueryPoints;
        return out;
    }
    // Adds an entry for each of the eight keys, stored or not, so the position in the list
    // identifies the key.
    for (int k = 1; k <= kSearchKeyCount; ++k) out.keys << GetSetting(kAppMain, kSearchField, KeyName(k));
    for (const auto& kv : GetAllSettings(kAppMain, kDisplay)) out.display << kv.second;

    // Read after the keys and the display list, so a result with stage NoRules still carries both.
    const auto rules = GetAllSettings(kAppMain, QStringLiteral("rule"));
    if (rules.isEmpty()) {
        Tell(ResString(3562));
        out.stage = SearchSettingsLoad::NoRules;
        return out;
    }
    for (const auto& kv : rules) {
        DisplayRule r;
        r.name = kv.first;
        // The rule's name is the lookup key in both tree sections, which ties the three values
        // together.
        r.us = GetSetting(kAppMain, QStringLiteral("tree_us"), kv.first);
        r.cn = GetSetting(kAppMain, QStringLiteral("tree_cn"), kv.first);
        out.rules << r;
    }
    out.batch = GetSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"));
    // The default goes into the result only; the store gets it when ApplySearchSettings saves the
    // form.
    if (out.batch.isEmpty()) out.batch = QStringLiteral("10");
    out.email = GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("Email"));
    out.stage = SearchSettingsLoad::Complete;
    return out;
}

// Places each name in the slot its stored value gives, then reads the slots in order. With A=1 and
// B=0 stored and A, B, C displayed, the result is B, A; C has no stored position and is left out.
QStringList BuildSortList(const QStringList& display) {
    const auto stored = GetAllSettings(kAppMain, kOrder);
    if (stored.isEmpty()) return display;
    const int n = int(stored.size());
    QStringList bySlot(n);
    for (const auto& kv : stored) {
        bool ok = false;
        // Text that is not a number drops its entry instead of counting as position 0.
        const double v = kv.second.trimmed().toDouble(&ok);
        if (!ok) continue;
        // Fractions round down: "1.7" lands in slot 1, and "-0.5" becomes -1 and is dropped. The
        // range test must stay ahead of the indexing below; with three stored values only 0 to 2
        // are valid.
        const double slot = std::floor(v);
        if (slot < 0 || slot >= n) continue;
        bySlot[int(slot)] = kv.first;  // the later value wins
    }
    QStringList out;
    // Slots that nothing claimed are still empty and are skipped, as are names no longer
    // displayed.
    for (const QString& name : bySlot)
        if (!name.isEmpty() && display.contains(name)) out << name;
    return out;
}

void SaveSearchKeys(const QStringList& keys) {
    SettingsBatch batch;
    // Writes all eight keys and fills a short list up with empty text, so that no earlier key
    // survives.
    for (int k = 1; k <= kSearchKeyCount; ++k)
        SaveSetting(kAppMain, kSearchField, KeyName(k), k - 1 < keys.size() ? keys[k - 1] : QString());
    batch.commit();
}

void SaveDisplayList(const QStringList& display) {
    SettingsBatch batch;
    // The old section goes first; otherwise items taken off the list would remain stored.
    DeleteSetting(kAppMain, kDisplay);
    // The item is both name and value: LoadSearchSettings reads the value, and DeleteDisplayRule
    // removes by name.
    for (const QString& item : display)
        if (!item.isEmpty()) SaveSetting(kAppMain, kDisplay, item, item);
    batch.commit();
}

void SaveSortList(const QStringList& sort) {
    SettingsBatch batch;
    // Without this, a field taken off the list would keep its old position and also raise the slot
    // count in BuildSortList.
    DeleteSetting(kAppMain, kOrder);
    for (int i = 0; i < int(sort.size()); ++i)
        if (!sort[i].isEmpty()) SaveSetting(kAppMain, kOrder, sort[i], QString::number(i));
    batch.commit();
}

// Edits made on tabs other than the showing one are not stored. On the batch tab no list is
// written, only the batch size and the e-mail address.
bool ApplySearchSettings(const SearchSettingsForm& form) {
    switch (form.tab) {
    case kTabQuery: {
        // One filled key is enough. The test runs before SaveSearchKeys so that a form without
        // keys cannot blank the stored ones.
        bool any = false;
        for (const QString& k : form.keys) any = any || !k.isEmpty();
        if (!any) {
            Tell(QStringLiteral("没有合法的检索点"));
            return false;
        }
        SaveSearchKeys(form.keys);
        break;
    }
    case kTabDisplay: SaveDisplayList(form.display); break;
    case kTabSort: SaveSortList(form.sort); break;
    default: break;
    }
    if (form.batch.isEmpty()) {
        Tell(QStringLiteral("请添入批量下载的参数"));
        return false;
    }
    SaveSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch"), form.batch);
    // The trimmed address is compared with the stored one and written only when it differs.
    // Clearing the box stores an empty address.
    const QString email = form.email.trimmed();
    if (email != GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("Email")))
        SaveSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("Email"), email);
    return true;
}

void DeleteDisplayRule(const QString& name, QStringList& display) {
    SettingsBatch batch;
    // Runs backwards so that removing an item does not shift the ones still to be visited.
    for (int i = int(display.size()) - 1; i >= 0; --i) {
        if (display[i] != name) continue;
        display.removeAt(i);
        DeleteSettingValue(kAppMain, kDisplay, name);
    }
    // Done whether or not the name was in the display list. The name's lstCustomOrder value stays,
    // but BuildSortList skips names that are not displayed.
    DeleteSettingValue(kAppMain, QStringLiteral("rule"), name);
    DeleteSettingValue(kAppMain, QStringLiteral("tree_us"), name);
    DeleteSettingValue(kAppMain, QStringLiteral("tree_cn"), name);
    batch.commit();
}

// Changes the list in memory; SaveDisplayList stores it later. Names are compared with case.
bool IncludeDisplayField(const QString& name, bool isTopNode, QStringList& display) {
    if (!isTopNode) {
        Tell(QStringLiteral("请选择显示字段"));
        return false;
    }
    if (display.contains(name)) {
        Tell(QStringLiteral("字段名重复"));
        return false;
    }
    display << name;
    return true;
}

bool ExcludeDisplayField(int selected, QStringList& display) {
    // Tested before the selection, so an empty list gets its own message.
    if (display.isEmpty()) {
        Tell(ResString(3557));
        return false;
    }
    if (selected < 0 || selected >= display.size()) {
        Tell(ResString(3558));
        return false;
    }
    display.removeAt(selected);
    return true;
}

int MoveListItemUp(QStringList& list, int selected) {
    if (selected < 0 || selected >= list.size()) {
        Tell(ResString(3556));
        return -1;
    }
    // The top item stays where it is, without a message, and keeps its index.
    if (selected == 0) return 0;
    // Moves the neighbour above to the selected place, which pushes the selected item up. In a, b,
    // c with c selected, b moves from 1 to 2, giving a, c, b, and 1 is returned.
    list.move(selected - 1, selected);
    return selected - 1;
}

int MoveListItemDown(QStringList& list, int selected) {
    if (selected < 0 || selected >= list.size()) {
        Tell(ResString(3556));
        return -1;
    }
    if (selected == list.size() - 1) return selected;
    // The mirror case: in a, b, c with a selected, b moves from 1 to 0, giving b, a, c, and 1 is
    // returned.
    list.move(selected + 1, selected);
    return selected + 1;
}

// Of three items, the first disables "up", the last "down", and the middle neither. With several
// items and a selection of -1 both stay enabled, and the move functions then refuse with their
// message.
MoveButtons MoveButtonsFor(int count, int selected) {
    MoveButtons b{true, true};
    if (count > 1) {
        if (selected == 0) b.up = false;
        if (selected == count - 1) b.down = false;
    } else {
        b.up = b.down = false;
    }
    return b;
}

// --- the display-rule editor --------------------------------------------------

bool IsPairRule(const QString& name) {
    // The empty test matters: without a caption for 1003, a rule with an empty name would
    // otherwise match and count as a pair rule.
    const QString c = QueryPoint1003Caption();
    return !c.isEmpty() && name == c;
}

bool ParseDisplayRule(const QString& name, const QString& usValue, const QString& cnValue, DisplayRuleForm& form) {
    form.name = name;
    if (IsPairRule(name)) {
        // Fixed positions: field 1 at 1-3, code 1 at 5-6, field 2 at 8-10, code 2 the last two.
        auto fill = [](const QString& v, QString& f1, QString& s1, QString& f2, QString& s2) {
            // "245 |a 260 |b" gives 245, |a, 260 and |b.
            f1 = v.mid(0, 3);
            s1 = v.mid(4, 2);
            f2 = v.mid(7, 3);
            s2 = v.right(2);
        };
        fill(usValue, form.usField, form.usSub, form.usField2, form.usSub2);
        fill(cnValue, form.cnField, form.cnSub, form.cnField2, form.cnSub2);
        return true;
    }
    auto split = [](const QString& v, QString& field, QString& sub) {
        // Splits at the first blank, so "245 |a|b" gives 245 and |a|b. Without a blank both boxes
        // keep what they held.
        const int blank = int(v.indexOf(QLatin1Char(' ')));
        if (blank < 0) return false;
        field = v.left(blank);
        sub = v.mid(blank + 1);
        return true;
    };
    // A US value without a blank ends the parse before the CN value is tried; when only the CN
    // value fails, the US boxes are already filled.
    if (!split(usValue, form.usField, form.usSub)) return false;
    return split(cnValue, form.cnField, form.cnSub);
}

// The positions count from 1, so the loop visits indexes 0, 2, 4. "|a|b" passes and "ab" fails.
// Empty text passes too, which leaves it to ValidateDisplayRule to ask for missing input.
bool OddPositionsAreBars(const QString& text) {
    for (int i = 0; i < int(text.size()); i += 2)
        if (text[i] != QLatin1Char('|')) return false;
    return true;
}

// The bar and length tests come before the test for empty boxes, so a malformed code is reported
// even when other boxes are still blank.
QString ValidateDisplayRule(const DisplayRuleForm& f) {
    const QString us = QStringLiteral("US子字段格式不符合要求，请重新输入");
    const QString cn = QStringLiteral("CN子字段格式不符合要求，请重新输入");
    const QString us2 = QStringLiteral("US子字段2格式不符合要求，请重新输入");
    const QString cn2 = QStringLiteral("CN子字段2格式不符合要求，请重新输入");
    if (!OddPositionsAreBars(f.usSub)) return us;
    if (!OddPositionsAreBars(f.cnSub)) return cn;
    const bool pair = IsPairRule(f.name);
    if (pair) {
        // A pair rule takes one code per field because ParseDisplayRule reads fixed positions: in
        // "245 |a|b 260 |c" the second field would come out as "b 2".
        if (f.usSub.size() > 2) return us;
        if (f.cnSub.size() > 2) return cn;
        if (f.usSub2.size() > 2) return us2;
        if (f.cnSub2.size() > 2) return cn2;
        if (!OddPositionsAreBars(f.usSub2)) return us2;
        if (!OddPositionsAreBars(f.cnSub2)) return cn2;
    }
    if (f.name.isEmpty() || f.usField.isEmpty() || f.usSub.isEmpty() || f.cnField.isEmpty() || f.cnSub.isEmpty())
        return ResString(3522);
    if (pair && (f.usField2.isEmpty() || f.usSub2.isEmpty() || f.cnField2.isEmpty() || f.cnSub2.isEmpty()))
        return ResString(3522);
    return {};
}

// Builds the text that ParseDisplayRule takes apart, with single blanks between the parts: "245
// |a|b" for an ordinary rule, "245 |a 260 |b" for the pair rule.
QString ComposeUsValue(const DisplayRuleForm& f) {
    QString v = f.usField + QLatin1Char(' ') + f.usSub;
    if (IsPairRule(f.name)) v += QLatin1Char(' ') + f.usField2 + QLatin1Char(' ') + f.usSub2;
    return v;
}

QString ComposeCnValue(const DisplayRuleForm& f) {
    QString v = f.cnField + QLatin1Char(' ') + f.cnSub;
    if (IsPairRule(f.name)) v += QLatin1Char(' ') + f.cnField2 + QLatin1Char(' ') + f.cnSub2;
    return v;
}

// Checks nothing, so ValidateDisplayRule belongs before it. The "rule" entry is what
// LoadSearchSettings lists; the tree values are found only through its name, so the three are
// written in one batch.
void StoreDisplayRule(const QString& name, const QString& usValue, const QString& cnValue) {
    SettingsBatch batch;
    SaveSetting(kAppMain, QStringLiteral("rule"), name, name);
    SaveSetting(kAppMain, QStringLiteral("tree_us"), name, usValue);
    SaveSetting(kAppMain, QStringLiteral("tree_cn"), name, cnValue);
    batch.commit();
}
