#pragma once
// The program's postfix query strings and their type-1 (RPN) form.
//
// A query string is a list of items separated by blanks, in postfix order:
//   - a term operand "term/use/relation/position/structure/truncation/completeness"
//     (fields may be empty; fewer fields are allowed, at most seven);
//   - a result-set operand: a token without "/" that is not an operator ("Set3");
//   - the operators "and", "or" and "not" (not = left and not right).
//
// The term field of an operand is one of:
//   - quoted: QuoteTerm form (term_quoting.h); inside the quotes "/" and blanks
//     are part of the term and \" and \\ stand for " and \.  The text is sent in
//     the connection's character set (RpnTermRules::charset).
//   - hex (only when RpnTermRules::hexTerms): hex digits giving the bytes that
//     are sent as they are (the term encoder writes the bare term's bytes).
//     When those bytes, read in the character set, form a whole quoted term
//     (a quoted form that went through hex encoding), the quotes and escapes
//     are removed first and the term is sent in the character set.
//   - plain text, only (a) in the three-field authority form "term/use/relation"
//     as the whole query, where everything before the first "/" is the term
//     (blanks included), or (b) where RpnTermRules::plainTerms allows it
//     (Explain queries such as "DatabaseInfo/1").  In the authority form a term
//     that is valid hex on a hex connection is read as hex.
// So a term can never change the structure of the query: a quoted term ends
// at its closing quote, a hex term holds no blank, "/" or quote.
// A term typed in double quotes ("中国", whole) is searched as the text
// between them, the same on every connection: on a quoted term field the
// typed quotes come off after the field's own, on a hex term the quotes come
// off as above, the typed ones of a quoted form that went through hex
// encoding included.
//
// Attribute fields become Bib-1 attributes of types 1 (use) to 6
// (completeness); a numeric field gives a numeric value, any other text a
// complex value holding that text (the server answers it with a diagnostic).
// A text term holding a character the character set cannot carry is refused
// rather than sent with a stand-in.
#include <QByteArray>
#include <QString>

#include <yaz/odr.h>
#include <yaz/z-core.h>

#include <functional>
#include <vector>

struct RpnTermRules {
    bool hexTerms = false;                 // unquoted term fields are hex
    QString charset = QStringLiteral("GBK");   // wire character set of text terms (z_charset.h)
    bool plainTerms = false;               // unquoted text allowed in every operand
};

struct RpnAttribute {
    int type = 0;           // 1 use ... 6 completeness
    bool numeric = true;
    int value = 0;          // when numeric
    QByteArray text;        // when not numeric (in the character set)
};

struct RpnOperand {
    QByteArray term;        // the bytes that go on the wire
    std::vector<RpnAttribute> attributes;
};

struct RpnNode {
    enum class Kind { Term, ResultSet, And, Or, AndNot };
    Kind kind = Kind::Term;
    RpnOperand operand;     // Kind::Term
    QString resultSet;      // Kind::ResultSet
    int left = -1;          // operators: indexes into RpnQuery::nodes
    int right = -1;
};

struct RpnQuery {
    bool ok = false;
    QString error;          // why the query was refused (ok false)
    std::vector<RpnNode> nodes;
    int root = -1;
};

// Parses a postfix query string.
RpnQuery ParseRpnQuery(const QString& query, const RpnTermRules& rules);

// Parses the start term of a scan: one operand "term/use/...".  The term may
// be quoted, hex (hex connections) or plain text up to the first "/".
RpnQuery ParseScanTerm(const QString& term, const RpnTermRules& rules);

// Builds the type-1 query in `odr`'s memory.  `wireSetName` maps a result-set
// operand to the name sent on the wire.
Z_RPNQuery* BuildZRpnQuery(ODR o, const RpnQuery& query, const Odr_oid* attributeSet,
                           const std::function<QByteArray(const QString&)>& wireSetName);

// One operand as attributes plus term (the start term of a scan).
Z_AttributesPlusTerm* BuildZAttributesPlusTerm(ODR o, const RpnOperand& operand);
