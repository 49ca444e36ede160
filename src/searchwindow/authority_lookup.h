#pragma once
// An authority lookup: a search window opened from a bibliographic editor to
// check one heading against the authority database.  The window lists the
// authority records found (heading, see-from and see-also texts); the
// cataloguer accepts one, and its authorised heading with the authority
// record's control number ("|=") goes back into the editor's field, or
// gives up, and the field is marked as having no authority record ("|?").
//
// This is the lookup without widgets: its editor is reached through
// LookupEditor, the messages go through the prompts, the connection stays in
// the window's SearchSession.
#include "records/record_model.h"

#include <QString>
#include <QStringList>

#include <memory>

// The editor whose heading a lookup looks up.
class LookupEditor {
public:
    virtual ~LookupEditor() = default;
    // The editor's aatempfield (the heading under lookup, a record of one
    // field); null when the editor is gone.
    virtual colfield* aatempfield() = 0;
    // Writes aatempfield's field back into the editor's record, grid and
    // tree, and empties aatempfield (the editor's ModifyNode).
    virtual void ModifyNode() = 0;
    // Enables or disables the editor window.
    virtual void SetEnabled(bool enabled) = 0;
};

// The tags of the authority format ("configuration\gf<type>\member" of
// "d3950urodir\myapp"), sorted by their number, in stored order: the
// headings (100-199 for "usmarc" in col_tags1xx, 200-299 for any other type
// in col_tags2xx), see-from (400-499) and see-also (500-599).  Other tags are
// not kept.  `found` is false when the format has no member list.
struct AuthorityTagGroups {
    QStringList col_tags1xx;
    QStringList col_tags2xx;
    QStringList col_tags4xx;
    QStringList col_tags5xx;
    bool found = false;
    const QStringList& headings(const QString& marctype) const {
        return marctype == QLatin1String("usmarc") ? col_tags1xx : col_tags2xx;
    }
};
AuthorityTagGroups ReadAuthorityTagGroups(const QString& marctype);

// The three texts of one authority row and the captions its columns take.
struct AuthorityRowTexts {
    QString heading;         // the display content of the first heading tag the record has
    QString seeFrom;         // GetAuthorityReferences over the see-from tags
    QString seeAlso;         // ... over the see-also tags
    QString headingCaption;  // the heading tag's caption in the authority rules ("" when no heading)
    QString seeFromCaption;  // the caption of the see-from tag's $a ("" when none)
    QString seeAlsoCaption;
};
AuthorityRowTexts BuildAuthorityRowText(const colfield& record, const QString& marctype,
                                        const AuthorityTagGroups& groups);

// The first $a of the record's first `tag` field, followed by ",", the first
// $a of the second and "," and that of the third when they have one; "" when
// the first has none.  `caption` receives the caption of the tag's $a in the
// authority rules when the text is not empty.
QString GetAuthorityReferences(const colfield& record, const QString& tag, const QString& marctype,
                               QString* caption = nullptr);

// What accepting a heading came to.
enum class AcceptOutcome {
    NothingPending,    // the editor holds no heading: nothing happens
    NoRule,            // the heading's tag has no authority_name/authority_title rule ("配置表中未配置规范字段。")
    NoRecord,          // the record view shows no record ("所选记录无规范字段。")
    NoAuthorityField,  // the shown record has none of the rule's tags ("所选记录无规范字段。")
    No001,             // the shown record has no 001 ("所选规范记录没有001字段，不能建立连接。")
    Accepted,          // written into the editor; the lookup has ended
};

// The heading field an accepted authority record gives: the tag and
// indicators of `heading`, the subfields of the first field of `authority`
// whose tag is in `tags` (comma list, in order), then "|=" and the authority
// record's 001.  Sets `outcome` to NoAuthorityField or No001 and returns an
// empty record when it cannot be made.
colfield AcceptedHeading(const field& heading, const QString& headingMarc, const colfield& authority,
                         const QString& authorityMarc, const QString& tags, AcceptOutcome* outcome);

// Marks a heading field as having no authority record: its first "|="
// becomes an empty "|?"; else its first "|?" is emptied; else an empty "|?"
// is appended.  The display content is rebuilt.
void MarkUnmatched(field& heading);

class AuthorityLookup {
public:
    // A lookup of `winstate` ("gf_default1" name, "gf_default2" title) for
    // records of `marctype` on behalf of `editor` (null: no editor).
    AuthorityLookup(std::unique_ptr<LookupEditor> editor, const QString& winstate, const QString& marctype);
    ~AuthorityLookup();

    // The set-up: the editor is disabled while it holds a heading.
    void Begin();
    // Accepts the authority record `shown` (null when the record view shows
    // none): on success the heading is written into the editor, the lookup
    // is no longer pending and the caller closes the window.  Every other
    // outcome but NothingPending has said its message; the lookup stays
    // pending and the editor disabled.
    AcceptOutcome AcceptAuthorityHeading(const colfield* shown);
    // Marks the editor's heading "|?" and writes it back; nothing when the
    // editor holds no heading.
    void MarkHeadingUnmatched();
    // The cataloguer gives up: the heading is marked and the lookup ends.
    void GiveUp();
    // The window goes: a lookup still pending marks the heading unmatched;
    // the editor is enabled again.  Runs once.
    void End();

    // Whether the editor (still there) holds a heading under lookup.
    bool EditorHoldsHeading() const;

    bool pending() const { return m_pending; }  // flag_lookuppending
    QString winstate;
    QString marctype;           // the lookup's type: the records are read and accepted under it
    AuthorityTagGroups groups;  // the tag groups of `marctype`

private:
    std::unique_ptr<LookupEditor> m_editor;
    bool m_pending = true;
    bool m_ended = false;
};
