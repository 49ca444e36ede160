/*
 * Turns a query written in postfix order into a tree of nodes, and that tree into the YAZ
 * structures of a Z39.50 request. Parser keeps a stack of node indices: an operand pushes one, an
 * operator replaces two by their parent, and the single index left is the root. The builders walk
 * down from that root and take their memory from the caller's ODR, so the result lasts as long as
 * that memory does. A failed parse comes back with ok false and a message, and BuildZRpnQuery
 * answers it with null.
 */
#include "search/rpn_query.h"

#include "platform/text_helpers.h"
#include "query/term_quoting.h"
#include "search/z_charset.h"

#include <QStringList>

#include <cstring>

namespace {

const QChar kBlank = QLatin1Char(' ');
const QChar kSlash = QLatin1Char('/');
const QChar kQuote = QLatin1Char('"');

// "/4////1/" (the text after the term field) -> attributes 1..6.
bool ParseAttributeFields(const QString& rest, const RpnTermRules& rules, RpnOperand* op, QString* error) {
    if (rest.isEmpty()) return true;
    if (rest[0] != kSlash) {
        *error = QStringLiteral("text after the term: %1").arg(rest);
        return false;
    }
    // With the leading slash dropped, "/4////1/" splits into "4", "", "", "", "1" and "": six
    // fields, of which the first and fifth give type 1 = 4 and type 5 = 1.
    const QStringList fields = rest.mid(1).split(kSlash);
    if (fields.size() > 6) {
        *error = QStringLiteral("more than seven fields in an operand");
        return false;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& f = fields[i];
        // An empty field adds no attribute but still uses up its position, because the type is
        // taken from the index.
        if (f.isEmpty()) continue;
        RpnAttribute a;
        a.type = static_cast<int>(i) + 1;
        bool ok = false;
        // Digits too large for an int, such as 99999999999, leave ok false and are sent as a text
        // value like any other non-number.
        const int v = IsAsciiDigits(f) ? f.toInt(&ok) : 0;
        if (ok) {
            a.value = v;
        } else {
            a.numeric = false;
            if (!zwire::EncodeText(f, rules.charset, &a.text, error)) return false;
        }
        op->attributes.push_back(a);
    }
    return true;
}

// The text between the double quotes of a term that stands whole in them
// (quotes and escapes read as the query form reads them); any other term as
// it is.  A term typed in double quotes ("中国") is searched as the text
// between them on every connection alike, the quotes marking the term as
// they do in the query form: a quoted term field holds the term as typed,
// so its typed quotes come off here; a hex term is unquoted in
// HexTermBytes.
QString Unquoted(const QString& term) {
    const QuotedTerm q = ReadQuotedTerm(term, 0);
    // The closing quote must be the last character. Otherwise a text such as "a" or "b", quotes
    // included, would be cut down to its first term.
    return q.ok && q.end == term.size() ? q.term : term;
}

// Bytes of a hex term field.  A hex-encoded quoted term (the quoted form
// after hex encoding, or a term typed in quotes on a Unicode connection)
// loses its quotes and escapes; the text between them is sent in the
// character set, the typed quotes of the quoted form coming off as well.
QByteArray HexTermBytes(const QByteArray& decoded, const RpnTermRules& rules) {
    // The size test comes first because front() must not be called on an empty array. Bytes that
    // do not begin with a double quote are passed on as decoded.
    if (decoded.size() >= 2 && decoded.front() == '"') {
        const QString text = zwire::DecodeText(decoded, rules.charset);
        const QString once = Unquoted(text);
        QByteArray bare;
        // A change in length shows that the outer quotes came off; the inner Unquoted then removes
        // quotes the user typed. In a character set with one-byte ASCII, 22 61 22 becomes 61. If
        // the text cannot be encoded again, the decoded bytes are used as they are.
        if (once.size() != text.size() && zwire::EncodeText(Unquoted(once), rules.charset, &bare)) return bare;
    }
    return decoded;
}

class Parser {
public:
    explicit Parser(const RpnTermRules& rules) : m_rules(rules) {}

    RpnQuery parse(const QString& query) {
        RpnQuery q;
        const QString s = query.trimmed();
        if (s.isEmpty()) return fail(q, QStringLiteral("empty query"));
        // This form must be tried before the text is split at blanks: Lu Xun/1016/111 would
        // otherwise be read as a result set "Lu" followed by a term "Xun". When it does not match,
        // the loop below reads the query from the start.
        if (tryAuthorityForm(s, &q)) return q;

        // For "a"/4 "b"/4 and, the operands become nodes 0 and 1, the operator becomes node 2 with
        // left 0 and right 1, and 2 is left as the root.
        std::vector<int> stack;
        qsizetype pos = 0;
        while (pos < s.size()) {
            if (s[pos] == kBlank) {
                ++pos;
                continue;
            }
            if (s[pos] == kQuote) {
                const QuotedTerm t = ReadQuotedTerm(s, pos);
                if (!t.ok) return fail(q, QStringLiteral("a quoted term is not closed"));
                // The search starts after the closing quote, so blanks inside the term do not end
                // the operand; what lies between the quote and the next blank is its attribute
                // fields.
                qsizetype end = s.indexOf(kBlank, t.end);
                if (end < 0) end = s.size();
                RpnNode n;
                QString error;
                // ReadQuotedTerm has already taken off the quotes of the query form; Unquoted
                // removes a second pair that the user typed as part of the term.
                if (!zwire::EncodeText(Unquoted(t.term), m_rules.charset, &n.operand.term, &error))
                    return fail(q, error);
                if (!ParseAttributeFields(s.mid(t.end, end - t.end), m_rules, &n.operand, &error))
                    return fail(q, error);
                stack.push_back(add(q, std::move(n)));
                pos = end;
                continue;
            }
            qsizetype end = s.indexOf(kBlank, pos);
            if (end < 0) end = s.size();
            const QString token = s.mid(pos, end - pos);
            pos = end;
            // The match is exact and in lower case; "AND" holds no slash and so is taken as a
            // result-set name further down.
            if (token == QLatin1String("and") || token == QLatin1String("or") || token == QLatin1String("not")) {
                if (stack.size() < 2)
                    return fail(q, QStringLiteral("the operator \"%1\" lacks an operand").arg(token));
                RpnNode n;
                n.kind = token == QLatin1String("and")  ? RpnNode::Kind::And
                         : token == QLatin1String("or") ? RpnNode::Kind::Or
                                                        : RpnNode::Kind::AndNot;
                // The top of the stack is the operand written last, so it goes to the right. The
                // order matters for "not": Set1 Set2 not means Set1 without Set2.
                n.right = stack.back();
                stack.pop_back();
                n.left = stack.back();
                stack.pop_back();
                stack.push_back(add(q, std::move(n)));
                continue;
            }
            // Outside quotes, the slash is what tells a term from a set name, so a term without
            // attributes still needs one here.
            if (!token.contains(kSlash)) {
                if (token.contains(kQuote)) return fail(q, QStringLiteral("stray double quote: %1").arg(token));
                RpnNode n;
                n.kind = RpnNode::Kind::ResultSet;
                n.resultSet = token;
                stack.push_back(add(q, std::move(n)));
                continue;
            }
            RpnNode n;
            QString error;
            if (!unquotedOperand(token, m_rules.plainTerms, &n.operand, &error)) return fail(q, error);
            stack.push_back(add(q, std::move(n)));
        }
        // Operands with no operator to join them, as in Set1 Set2, leave more than one index on
        // the stack.
        if (stack.size() != 1)
            return fail(q, QStringLiteral("%1 operands are left without an operator").arg(stack.size()));
        q.root = stack.back();
        q.ok = true;
        return q;
    }

    // Reads the whole text as a single operand, without the stack. Blanks in an unquoted term
    // therefore stay in it, a word without a slash is a term and not a set name, and plain text is
    // accepted whatever plainTerms says.
    RpnQuery parseScan(const QString& term) {
        RpnQuery q;
        const QString s = term.trimmed();
        if (s.isEmpty()) return fail(q, QStringLiteral("empty scan term"));
        RpnNode n;
        QString error;
        if (s[0] == kQuote) {
            const QuotedTerm t = ReadQuotedTerm(s, 0);
            if (!t.ok) return fail(q, QStringLiteral("a quoted term is not closed"));
            if (!zwire::EncodeText(Unquoted(t.term), m_rules.charset, &n.operand.term, &error))
                return fail(q, error);
            if (!ParseAttributeFields(s.mid(t.end), m_rules, &n.operand, &error)) return fail(q, error);
        } else if (!unquotedOperand(s, true, &n.operand, &error)) {
            return fail(q, error);
        }
        q.root = add(q, std::move(n));
        q.ok = true;
        return q;
    }

private:
    // The whole query "term/use/relation" with an unquoted term: everything
    // before the first "/" is the term, blanks included.
    bool tryAuthorityForm(const QString& s, RpnQuery* q) {
        if (s[0] == kQuote) return false;
        const qsizetype slash = s.indexOf(kSlash);
        if (slash < 0) return false;
        const QString rest = s.mid(slash + 1);
        // A blank or quote after the first slash means that more tokens follow, so the text is
        // left to the postfix parser.
        if (rest.contains(kBlank) || rest.contains(kQuote)) return false;
        const QStringList fields = rest.split(kSlash);
        // Exactly two fields are required, though either may be empty: x/1016/ matches, while
        // x/1016 and x/1/2/3 do not.
        if (fields.size() != 2) return false;
        for (const QString& f : fields)
            if (!f.isEmpty() && !IsAsciiDigits(f)) return false;
        const QString termField = s.left(slash);
        RpnNode n;
        QByteArray hex;
        QString error;
        // A term that is not hex falls through to plain encoding even when hexTerms is set, unlike
        // in unquotedOperand, where plainAllowed decides.
        if (m_rules.hexTerms && !termField.contains(kBlank) && zwire::DecodeHex(termField, &hex))
            n.operand.term = HexTermBytes(hex, m_rules);
        else if (!zwire::EncodeText(termField, m_rules.charset, &n.operand.term, &error))
            return false;
        // The text is passed on with its slash, since ParseAttributeFields rejects anything that
        // does not begin with one.
        if (!ParseAttributeFields(s.mid(slash), m_rules, &n.operand, &error)) return false;
        q->root = add(*q, std::move(n));
        q->ok = true;
        return true;
    }

    bool unquotedOperand(const QString& token, bool plainAllowed, RpnOperand* op, QString* error) {
        const qsizetype slash = token.indexOf(kSlash);
        const QString termField = slash < 0 ? token : token.left(slash);
        const QString rest = slash < 0 ? QString() : token.mid(slash);
        QByteArray hex;
        // Hex is tried before plain text, so where both are allowed, a term that DecodeHex accepts
        // is sent as the decoded bytes and not as the characters typed.
        if (m_rules.hexTerms && zwire::DecodeHex(termField, &hex)) {
            op->term = HexTermBytes(hex, m_rules);
        } else if (m_rules.hexTerms && termField.isEmpty()) {
            // With hex terms an empty term field is valid: "/4" gives an operand with an empty
            // term and one attribute.
            op->term.clear();
        } else if (plainAllowed) {
            if (!zwire::EncodeText(termField, m_rules.charset, &op->term, error)) return false;
        } else {
            *error = m_rules.hexTerms ? QStringLiteral("the term \"%1\" is not hex").arg(termField)
                                      : QStringLiteral("the term \"%1\" is not in double quotes").arg(termField);
            return false;
        }
        return ParseAttributeFields(rest, m_rules, op, error);
    }

    // Hands back an index because push_back may move the nodes, which would break a pointer or
    // reference. Children are added before their parent, so their indices are lower.
    static int add(RpnQuery& q, RpnNode n) {
        q.nodes.push_back(std::move(n));
        return static_cast<int>(q.nodes.size()) - 1;
    }

    // Returns a fresh query, so that the nodes gathered before the error do not reach the caller.
    static RpnQuery fail(RpnQuery& q, const QString& error) {
        RpnQuery r;
        r.ok = false;
        r.error = error;
        (void)q;
        return r;
    }

    // Held by reference, so the rules must outlive the parser; the temporaries in ParseRpnQuery
    // and ParseScanTerm end before their argument does.
    const RpnTermRules& m_rules;
};

// Copies the bytes into ODR memory with one more byte for the closing zero that C strings need. A
// zero byte within the text would end it early for such readers.
char* OdrBytes(ODR o, const QByteArray& bytes) {
    char* p = static_cast<char*>(odr_malloc(o, static_cast<size_t>(bytes.size()) + 1));
    memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
    p[bytes.size()] = '\0';
    return p;
}

// Calls itself for both children of an operator, so the recursion is as deep as the tree. The
// index must name an existing node; it is not checked here.
Z_RPNStructure* BuildStructure(ODR o, const RpnQuery& q, int index,
                               const std::function<QByteArray(const QString&)>& wireSetName) {
    const RpnNode& n = q.nodes[static_cast<size_t>(index)];
    auto* s = static_cast<Z_RPNStructure*>(odr_malloc(o, sizeof(Z_RPNStructure)));
    if (n.kind == RpnNode::Kind::Term || n.kind == RpnNode::Kind::ResultSet) {
        auto* operand = static_cast<Z_Operand*>(odr_malloc(o, sizeof(Z_Operand)));
        if (n.kind == RpnNode::Kind::Term) {
            operand->which = Z_Operand_APT;
            operand->u.attributesPlusTerm = BuildZAttributesPlusTerm(o, n.operand);
        } else {
            operand->which = Z_Operand_resultSetId;
            // Without a wireSetName function the set name goes out as UTF-8, just as the query
            // spelled it.
            operand->u.resultSetId = OdrBytes(o, wireSetName ? wireSetName(n.resultSet) : n.resultSet.toUtf8());
        }
        s->which = Z_RPNStructure_simple;
        s->u.simple = operand;
        return s;
    }
    auto* c = static_cast<Z_Complex*>(odr_malloc(o, sizeof(Z_Complex)));
    c->s1 = BuildStructure(o, q, n.left, wireSetName);
    c->s2 = BuildStructure(o, q, n.right, wireSetName);
    c->roperator = static_cast<Z_Operator*>(odr_malloc(o, sizeof(Z_Operator)));
    switch (n.kind) {
    case RpnNode::Kind::And:
        c->roperator->which = Z_Operator_and;
        c->roperator->u.op_and = odr_nullval();
        break;
    case RpnNode::Kind::Or:
        c->roperator->which = Z_Operator_or;
        c->roperator->u.op_or = odr_nullval();
        break;
    // Terms and result sets have returned above, so AndNot is the one kind left for this branch.
    default:
        c->roperator->which = Z_Operator_and_not;
        c->roperator->u.and_not = odr_nullval();
        break;
    }
    s->which = Z_RPNStructure_complex;
    s->u.complex = c;
    return s;
}

}  // namespace

RpnQuery ParseRpnQuery(const QString& query, const RpnTermRules& rules) {
    return Parser(rules).parse(query);
}

RpnQuery ParseScanTerm(const QString& term, const RpnTermRules& rules) {
    return Parser(rules).parseScan(term);
}

Z_AttributesPlusTerm* BuildZAttributesPlusTerm(ODR o, const RpnOperand& operand) {
    auto* apt = static_cast<Z_AttributesPlusTerm*>(odr_malloc(o, sizeof(Z_AttributesPlusTerm)));
    auto* list = static_cast<Z_AttributeList*>(odr_malloc(o, sizeof(Z_AttributeList)));
    list->num_attributes = static_cast<int>(operand.attributes.size());
    // The extra slot keeps the requested size above zero when the operand has no attributes.
    list->attributes = static_cast<Z_AttributeElement**>(
        odr_malloc(o, sizeof(Z_AttributeElement*) * (operand.attributes.size() + 1)));
    for (size_t i = 0; i < operand.attributes.size(); ++i) {
        const RpnAttribute& a = operand.attributes[i];
        auto* e = static_cast<Z_AttributeElement*>(odr_malloc(o, sizeof(Z_AttributeElement)));
        // The set is optional for each attribute; left null, the attribute belongs to the set
        // named for the whole query.
        e->attributeSet = nullptr;
        e->attributeType = odr_intdup(o, a.type);
        if (a.numeric) {
            e->which = Z_AttributeValue_numeric;
            e->value.numeric = odr_intdup(o, a.value);
        } else {
            // A text value can only travel in the complex form, so it is wrapped as a list holding
            // one string.
            auto* complex = static_cast<Z_ComplexAttribute*>(odr_malloc(o, sizeof(Z_ComplexAttribute)));
            complex->num_list = 1;
            complex->list = static_cast<Z_StringOrNumeric**>(odr_malloc(o, sizeof(Z_StringOrNumeric*)));
            complex->list[0] = static_cast<Z_StringOrNumeric*>(odr_malloc(o, sizeof(Z_StringOrNumeric)));
            complex->list[0]->which = Z_StringOrNumeric_string;
            complex->list[0]->u.string = OdrBytes(o, a.text);
            complex->num_semanticAction = 0;
            complex->semanticAction = nullptr;
            e->which = Z_AttributeValue_complex;
            e->value.complex = complex;
        }
        list->attributes[i] = e;
    }
    apt->attributes = list;
    apt->term = static_cast<Z_Term*>(odr_malloc(o, sizeof(Z_Term)));
    apt->term->which = Z_Term_general;
    // The length is passed along, so zero bytes inside the term, as UTF-16 text has them, are
    // kept.
    apt->term->u.general = odr_create_Odr_oct(o, operand.term.constData(), static_cast<int>(operand.term.size()));
    return apt;
}

Z_RPNQuery* BuildZRpnQuery(ODR o, const RpnQuery& query, const Odr_oid* attributeSet,
                           const std::function<QByteArray(const QString&)>& wireSetName) {
    // The root test also covers a query object that was not filled by a parse, before the root is
    // used as an index.
    if (!query.ok || query.root < 0) return nullptr;
    auto* rpn = static_cast<Z_RPNQuery*>(odr_malloc(o, sizeof(Z_RPNQuery)));
    rpn->attributeSetId = odr_oiddup(o, attributeSet);
    rpn->RPNStructure = BuildStructure(o, query, query.root, wireSetName);
    return rpn;
}
