#pragma once
// The state of one run of the registry rule checker: the message counter and
// list with their limit, the record format whose rule tree is read, and the
// rule tree as the run reads it.  The tree is read value by value and every
// value read is kept in a snapshot of the tree shared by the runs that follow;
// a run takes the snapshot at its first lookup and keeps it to its end, and
// the snapshot is dropped as soon as the settings store has changed, so a
// change in the settings editor shows at the next run.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class colfield;

class RuleCheckRun {
public:
    // A run over the rule tree of the given format ("usmarc", "cnmarc").
    explicit RuleCheckRun(const QString& marctype = {});

    // Back to the start of a run: no messages, limit 40, and the rule tree
    // taken afresh at the next lookup.
    void Reset();

    const QString& MarcType() const { return marctype_; }

    // True once the run holds as many messages as it keeps: every check tests
    // this before it adds a message and ends its family when it holds.
    bool LimitReached() const { return n_errorno > n_maxerror; }

    // Counts one message and appends the line of the given kind (1 to 27);
    // another kind is counted and adds nothing.  Does not test the limit.
    void AddRuleError(int kind, const QString& tag, int n = 0, const QString& s1 = {},
                      const QString& s2 = {}, const QString& s3 = {}, const QString& s4 = {},
                      const QString& s5 = {}, const QString& s6 = {}, const QString& s7 = {},
                      const QString& s8 = {}, const QString& s9 = {});

    // Rule tree of this run's format, read through the cache.
    // One value of a field rule or (with a subfield code, either form) of a
    // subfield rule; absent values read as GetRuleValue reads them.
    QString RuleValue(const QString& tag, const QString& key, const QString& subfieldcode = {});
    // The rules of one subfield code of a tag, as the per-field checks read
    // them (the values of RuleValue, read once).
    struct SubfieldRules {
        bool known = false;          // "subfield" is not empty
        bool nonRepeatable = false;  // "repeat" is "NR"
        QString length;              // "length"
    };
    // The rules of one tag as the per-field checks read them, resolved once
    // per rule tree snapshot and found by tag (and code) without hashing
    // the texts of every lookup.  The indicator results are filled in by
    // the check as it meets each character (0: not known yet).
    struct TagRules {
        QString field, repeat, indicator1, indicator2, length, subnecessary;
        // The fields of the tag take the authority lookup's marks ("|=", "|?"),
        // which no subfield rule defines (records/authority_link.h).
        bool linkMarks = false;
        std::array<std::array<qint8, 257>, 2> indicatorResults{};  // by position, by char (256: none)
        // The rules of a subfield code as the record spells it ("|a").
        const SubfieldRules& Subfield(RuleCheckRun& run, const QString& tag, const QString& code);

    private:
        std::array<std::unique_ptr<SubfieldRules>, 128> m_ascii;  // "|" and an ASCII character
        QHash<QString, std::shared_ptr<SubfieldRules>> m_other;
        bool m_haveMandatory = false;
        QList<QPair<QString, QString>> m_mandatory;
        friend class RuleCheckRun;
    };
    // The rules of a tag as the record spells it.  The reference stays valid
    // until the run is reset or takes another rule tree.
    TagRules& RulesOfTag(const QString& tag);

    // The format's field member list and a field's subfield member list.
    QStringList FieldMembers();
    QStringList SubfieldMembers(const QString& tag);
    // The members of the field list whose "necessary" rule is "M", in member
    // order; and for a tag the subfield members whose rule is "M", each as
    // (member key, display code "|a").
    QStringList MandatoryFields();
    QList<QPair<QString, QString>> MandatorySubfields(const QString& tag);
    // Any other section below the format ("bitvalue", "bitvalue\\008", ...):
    // all its values in stored order, one value, and whether it exists.
    QList<QPair<QString, QString>> SectionValues(const QString& subsection);
    QString SectionValue(const QString& subsection, const QString& key);
    bool SectionExists(const QString& subsection);

    int n_errorno = 1;        // one more than the number of messages added so far
    QString str_errorlist;    // the messages of this run, each line ending with LF
    int n_maxerror = 40;      // the largest number of messages a run keeps
    QString str_ruleapp;      // settings application under which the rule tree is read
    bool english = false;     // compose messages from the English fragments
    // Set by a family that could not run (its rules are missing); the checker
    // then shows no confirmation for it.
    bool family_not_run = false;

    struct Snapshot;

private:
    // The snapshot of this run, taken at the first lookup.
    Snapshot& Tree();

    QString marctype_;
    std::shared_ptr<Snapshot> tree_;
};

// A count or position of the rule tree ("total", a position number): its
// number when the text is non-empty ASCII digits, otherwise -1 (malformed).
// Leading zeros are padding ("000005" is 5); more than five significant
// digits is no number the rule tree holds and reads as malformed, so a huge
// value cannot make a check spin over rules that are not there.
int ReadRuleCount(const QString& text);

// One rule family: checks the record against the run's rule tree, adding its
// messages to the run; true when it found errors.
using RuleFamily = bool (*)(RuleCheckRun& run, const colfield& record);
