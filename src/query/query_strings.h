#pragma once
// The query strings of the query dialog's basic rows, limits and browse, and
// the term form of a complex-query term.
//
// A term form is term/use/relation/position/structure/truncation/completeness.
// The dialog hands out two variants of every query: the quoted variant (each
// term in double quotes, QuoteTerm) and the Unicode variant (each term as the
// hex of its UTF-8 bytes).
#include "platform/settings_store.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The access points of section Query_Points (application "D3950Urodir"):
// value name = Bib-1 use number, value = caption.
class QueryPoints {
public:
    // Reads the section; present() is false when it has no values.
    static QueryPoints Load();
    explicit QueryPoints(QList<SettingPair> pairs) : m_pairs(std::move(pairs)) {}

    bool present() const { return !m_pairs.isEmpty(); }
    const QList<SettingPair>& pairs() const { return m_pairs; }
    // The use number of the first value equal to `caption`; nullopt when none.
    std::optional<QString> findUse(const QString& caption) const;
    // The use number, or the caption itself when no value equals it.
    QString useOf(const QString& caption) const;
    // The caption stored under a use number ("" when none).
    QString captionOf(const QString& use) const;

private:
    QList<SettingPair> m_pairs;
};

// Messages shared by the dialog and its routines.
inline const QString kMsgRegistryEmptyRunGenerator = QStringLiteral("注册表为空，请运行注册表生成程序");
inline const QString kMsgRegistryEmpty = QStringLiteral("注册表为空");

// The term form of one basic row (or of a limit, or a browse):
// term & "/" & use & "////" & truncation & "/".  With `quote` the term stands
// in double quotes; with the character set "unicode" it is written in hex.
// An empty term stays empty.
QString BuildRowTerm(const QueryPoints& points, const QString& truncation, const QString& term,
                     const QString& caption, const QString& charset, bool quote);

// Whether a term form's term field (the text before its first "/") is filled.
bool IsFilledTermForm(const QString& form);

// The basic query of nine row forms (rows 1 to 9): the filled forms in the
// row order 1, 2, 3, 4, 9, 5, 6, 7, 8, then " and" once less often than
// forms were taken.  "" when none is filled.
QString JoinRowTerms(const QStringList& nineForms);

// ---- Limits ---------------------------------------------------------------------

inline const QString kLimitSection = QStringLiteral("limit_field_selection");
inline const QString kLimitInForceSection = QStringLiteral("limit_field_selection\\limitfield");

struct LimitTerm {
    QString caption;  // the limit field's access point
    QString value;    // the chosen value (the text before "--")
};
// The limits in force, in stored order.
QList<LimitTerm> LimitsInForce();

// Adds the limit forms to a query.  A basic query (operands, then only
// "and"s) gets them after its last operand and one " and" each at the end:
// t1 t2 L1 L2 and and and.  A complex query gets each limit followed by
// " and": Q L1 and L2 and.  An empty query stays empty (there is nothing to
// restrict).
QString MergeLimitForms(const QString& query, const QStringList& limitForms, bool basicQuery);

// The text saved for a limit box: the text before its first "--", or the
// whole text.
QString LimitValueOfChoice(const QString& boxText);

// ---- Browse and restore ---------------------------------------------------------

// Index 0 to 8 of the only non-empty cell; 9 when none is filled, and 9 after
// the box "只能浏览一个检索点" when several are.
int FindBrowseRow(const QStringList& cellTexts);

// The parts of a basic display string (caption=/term/ joined by " and "):
// name and term of each part that holds "=".  Only the "/" after the "=" and
// the one that ends the part are removed, so a "/" inside a term survives.
struct DisplayPart {
    QString name;
    QString term;
};
QList<DisplayPart> ParseBasicDisplay(const QString& display);

// ---- Complex-query terms ----------------------------------------------------------

// The relation symbol shown in a term's node text.
QString RelationSymbol(const QString& relationText);

// The term form of a complex-query term: value/use/R/P/S/T/C.  `accessPoint`
// is replaced by its use number when Query_Points has it.  R, P, S, T and C
// are the values stored in the sections relation, position, structure,
// trunction and completeness under the names given.  Without Query_Points:
// the box "注册表为空" and nullopt.
std::optional<QString> Createtag(const QString& value, QString& accessPoint, const QString& relation,
                                 const QString& position, const QString& structure,
                                 const QString& trunction, const QString& completeness);
