#pragma once
// The transfer of a heading chosen in the authority lookup window into the
// field whose heading was looked up, and the query that lookup searches with.
#include <QString>

struct EditorAidsWindow;
class colfield;

// What starting an authority lookup decided: whether to open the lookup
// window, with which window state ("gf_default" and the kind digit) and
// query.
struct AuthorityLookupStart {
    bool open = false;
    QString winstate;
    QString query;
};

// The start of an authority lookup (Ctrl+L) on the current field (or the
// field of the current subfield) of an authority-controlled tag, after the
// open cell's text is committed (a refused commit starts none) (rule value
// authority_name or authority_title): the heading goes into aatempfield as
// a record of one field, the field node into edit.node_authority, its tag
// into str_authoritytag, the kind (1 name, 2 title) and the field's
// occurrence into n_authoritykind and n_authorityocc; ReadAuthorityHost
// gives the character set (and puts the authority host's URL into
// str_sourcehost).  Without an authority host ("False") the pending lookup is
// cleared again.  Nothing opens for a tag that is not controlled.
AuthorityLookupStart PrepareAuthorityLookup(EditorAidsWindow& w, colfield& aatempfield, QString& str_authoritytag,
                                            int& n_authoritykind, int& n_authorityocc, QString& str_sourcehost);

// `ModifyNode`: writes the content of the first field of `aatempfield` (the
// heading the lookup handed back, with its "|=" or "|?" marker) into the
// field of edit.node_authority: the record's field, its row (grid column 5,
// right-trimmed) and its subfield rows and nodes.  The field keeps the
// subfields the authority record does not control (MergeAcceptedHeading),
// and the pinyin of a subfield whose text changed is made afresh.  Nothing is written when
// no lookup is pending, when the handed-back content is empty, or when the
// field was deleted while the lookup ran.  Afterwards no lookup is pending
// (str_authoritytag cleared, node_authority released) and aatempfield is
// empty in every case.
void ModifyNode(EditorAidsWindow& w, colfield& aatempfield, QString& str_authoritytag);

// The query of an authority lookup for a heading (display content): the
// data of its first $a in double quotes (QuoteTerm), then "/1016/111".  The
// term is quoted for every host: unquoted, a "/" would end it, a double
// quote would break the query, and on a Unicode host hex-looking text
// ("CAFE") would be read as hex.  The lookup window encodes the quoted term
// for its connection once.
QString BuildAuthorityQuery(const QString& headingContent);
