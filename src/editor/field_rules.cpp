#include "editor/field_rules.h"

#include "editor/editor_profile.h"

#include "platform/like_pattern.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"

namespace {

bool Is(const QString& text, const char* word) {
    return text == QLatin1String(word);
}

bool IsOneOf(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text == QLatin1String(w)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The rule collection

QString RuleCollection::Item(const QString& name) const {
    for (const auto& kv : m_values)
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0) return kv.second;
    return {};
}

bool RuleCollection::Contains(const QString& name) const {
    for (const auto& kv : m_values)
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString MarcFormatName(int n_marcformat) {
    switch (n_marcformat) {
    case 0: return QStringLiteral("usmarc");
    case 1: return QStringLiteral("cnmarc");
    case 2: return QStringLiteral("mckmarc");
    default: return {};
    }
}

RuleCollection readcollection(const RuleWindowState& state, const QString& cfield, const QString& csubfield) {
    RuleCollection rules;
    const QString tree =
        RuleTreeKindOf(state.Ms_marcstring).authority ? state.Ms_marcstring : MarcFormatName(state.n_marcformat);
    const QList<SettingPair> values = GetAllSettings(AppState().str_appname, RuleSection(tree, cfield, csubfield));
    if (values.isEmpty()) return rules;  // problem 1: no such rule
    if (state.n_language == 3) {
        const auto isTrue = [&](const char* key) {
            return Is(GetRuleValue(state.Ms_marcstring, cfield, QLatin1String(key), csubfield), "True");
        };
        if (!isTrue("Rusupdate") && !isTrue("Rusdefine")) return rules;
    }
    rules.m_values = values;
    rules.m_problem = 0;
    return rules;
}

// ---------------------------------------------------------------------------
// Repeatability

bool CheckRepeatRule(const RuleWindowState& state, const RuleGrid& grid, const QString& tag, const QString& code,
                     const QString& fieldNodeKey, bool showMessages) {
    // The union catalogue assigns 099 $a of a bibliographic record.
    if (Is(code, "|a") && Is(tag, "099") && !RuleTreeKindOf(state.Ms_marcstring).authority) return false;
    const RuleCollection rules = readcollection(state, tag, code);
    if (rules.problem() == 1) {
        if (showMessages) MsgBox(Message(3), vbOKOnly);
        return false;
    }
    return !FindRepeatConflict(state, grid, rules.Item(QStringLiteral("repeat")), code.isEmpty() ? tag : code,
                               fieldNodeKey, false, showMessages);
}

bool FindRepeatConflict(const RuleWindowState& state, const RuleGrid& grid, const QString& repeatRule,
                        const QString& tagOrCode, const QString& fieldNodeKey, bool countEditedRow,
                        bool showMessage) {
    if (!Is(repeatRule, "NR")) return false;
    const int rows = grid.Rows();
    if (fieldNodeKey.isEmpty()) {
        for (int row = 2; row < rows; ++row) {
            if (grid.TextMatrix(row, 2) != tagOrCode) continue;
            if (row == state.n_editrow && !countEditedRow) continue;
            if (showMessage || state.flag_newrow != 0) MsgBox(Message(6), vbOKOnly);
            return true;
        }
        return false;
    }
    const int fieldRow = grid.FindNodeRow(fieldNodeKey);
    if (fieldRow < 0) return false;
    // A store key such as "|A1" stands for the grid code "|A".
    const QString shortCode = tagOrCode.size() == 3 ? tagOrCode.left(2) : QString();
    for (int row = fieldRow + 1; row < rows; ++row) {
        const QString code = grid.TextMatrix(row, 4);
        if (code.isEmpty()) return false;  // the next field row
        if (code == tagOrCode || (!shortCode.isEmpty() && code == shortCode)) {
            if (showMessage) MsgBox(Message(7), vbOKOnly);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Indicators

QString IndicatorsForRecord(const QString& text) {
    QString out = text.left(2);
    for (QChar& c : out)
        if (c == QLatin1Char('_') || c == QLatin1Char('#') || c.isSpace()) c = QLatin1Char(' ');
    while (out.size() < 2) out += QLatin1Char(' ');
    return out;
}

QString IndicatorsForDisplay(const QString& text) {
    QString out = IndicatorsForRecord(text);
    out.replace(QLatin1Char(' '), QLatin1Char('_'));
    return out;
}

QString IndicatorsShown(const QString& indicators) {
    QString out = indicators;
    out.replace(QLatin1Char(' '), QLatin1Char('_'));
    return out;
}

QString IndicatorsTyped(const QString& shown) {
    QString out = shown;
    // "_", "#" and any white space typed (a tab the text editor over the
    // grid takes) are blanks: an indicator is never a control character.
    for (QChar& c : out)
        if (c == QLatin1Char('_') || c == QLatin1Char('#') || c.isSpace()) c = QLatin1Char(' ');
    return out;
}

QString TypedIndicatorValue(const QString& typed) {
    QString value = IndicatorsTyped(typed);
    if (value.size() == 1) value += QLatin1Char(' ');
    return value;
}

bool MatchIndicatorValue(const QString& character, const QString& rule) {
    if (Is(character, ",")) return false;
    if (Is(rule, "UN")) return Is(character, " ");
    if (character == rule) return true;
    // A one-character class; an empty character matches only the empty rule
    // (already answered above), since "[rule]" takes exactly one character.
    return Like(character, QLatin1Char('[') + rule + QLatin1Char(']'));
}

namespace {
void ShowIndicatorRefusal(const QString& tag, const QString& rule1, const QString& rule2) {
    const QChar lf(10);
    MsgBox(IsolatedText(tag) + QStringLiteral("指示符输入有误") + lf + QStringLiteral("指示符1取值范围:") + rule1 + lf +
               QStringLiteral("指示符2取值范围:") + rule2 + lf,
           vbOKOnly, ProductTitle());
}
}  // namespace

bool CheckIndicatorRule(const RuleWindowState& state, RuleGrid* /*grid*/, const QString& kind, const QString& tag,
                        const QString& indicators, const QString& /*code*/, bool showMessage) {
    if (!Is(kind, "indicator")) return true;
    const QString rule1 = GetRuleValue(state.Ms_marcstring, tag, QStringLiteral("indicator1"));
    const QString rule2 = GetRuleValue(state.Ms_marcstring, tag, QStringLiteral("indicator2"));
    const bool takesSubfields = !Is(GetRuleValue(state.Ms_marcstring, tag, QStringLiteral("nosubfieldflag")), "True") &&
                                !(tag.size() == 3 && tag.startsWith(QLatin1String("00")));
    QString first, second;
    if (indicators.isEmpty() && takesSubfields) {
        // A field with subfields keeps its two indicator positions: an
        // emptied pair is its two blanks, as the record keeps it and as
        // "__" typed is.
        first = second = QStringLiteral(" ");
    } else if (state.indicatorsAsTyped) {
        // One position is refused at once; a pair is the two typed
        // characters; more than two are two empty positions.
        if (indicators.size() == 1) {
            if (showMessage) ShowIndicatorRefusal(tag, rule1, rule2);
            return false;
        }
        if (indicators.size() == 2) {
            first = indicators.mid(0, 1);
            second = indicators.mid(1, 1);
        }
    } else if (indicators.size() == 1 || indicators.size() == 2) {
        // One position is that position and a blank.
        const QString both = IndicatorsForRecord(indicators);
        first = both.mid(0, 1);
        second = both.mid(1, 1);
    }
    // Otherwise (more than two, or none for a field without subfields) two
    // empty positions, which only empty rules admit.
    if (MatchIndicatorValue(first, rule1) && MatchIndicatorValue(second, rule2)) return true;
    // A field with subfields whose rules give its indicators no values (a
    // field of another format's template) keeps two blank positions, as a
    // data field's indicators are in the record: blanks are no value.
    if (rule1.isEmpty() && rule2.isEmpty() && first.trimmed().isEmpty() && second.trimmed().isEmpty() && takesSubfields)
        return true;
    if (showMessage) ShowIndicatorRefusal(tag, rule1, rule2);
    return false;
}

QString GetIndicatorCaption(const QString& Ms_marcstring, const QString& tag) {
    const QString rule1 = GetRuleValue(Ms_marcstring, tag, QStringLiteral("indicator1"));
    const QString rule2 = GetRuleValue(Ms_marcstring, tag, QStringLiteral("indicator2"));
    if (rule1.isEmpty() && rule2.isEmpty()) return {};
    return QStringLiteral("指示符1:") + rule1 + QStringLiteral(" 指示符2:") + rule2;
}

bool IsSeparateEditField(const QString& Ms_marcstring, const QString& tag) {
    const QString section = QStringLiteral("configuration\\") + Ms_marcstring + QStringLiteral("\\seditfield");
    for (const auto& kv : GetAllSettings(AppState().str_appname, section))
        if (kv.first == tag) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Rights

bool IsEditAllowed(const RuleWindowState& state, const QString& tagOrCode) {
    if (state.flag_newrow == -1 && state.n_rowkind < 3) return true;
    // The leader row has no current field node: every caller passes none.
    if (state.n_rowkind != 2 && state.n_rowkind != 3) return false;
    const bool usmarc = Is(state.Ms_marcstring, "usmarc");
    const bool cnmarc = Is(state.Ms_marcstring, "cnmarc");
    const auto levelTest = [] { return AppState().n_remotelevel == 0; };
    if (IsOneOf(tagOrCode, {"005", "999"})) return false;
    if (IsOneOf(tagOrCode, {"008", "100", "105", "110"})) return levelTest();
    if (Is(tagOrCode, "003")) return usmarc ? false : levelTest();
    const QString& field = state.curfieldTag;
    if (IsOneOf(field, {"005", "999"})) return false;
    if (IsOneOf(field, {"008", "003"})) return usmarc ? false : levelTest();
    if (IsOneOf(field, {"100", "105", "110"})) return cnmarc ? false : levelTest();
    return true;
}

bool CheckEditRight(const RuleWindowState& state, bool tell) {
    if (!state.hasCurrentNode) return false;
    if (IsEditAllowed(state, state.currentNodeTag)) return true;
    if (tell) MsgBox(Message(22), vbOKOnly, ProductTitle());
    return false;
}
