/*
 * Keeps the tree of a complex query, edits it and writes it out as strings. A finished operator
 * node has two children and carries its operator in Text and Tag; a leaf's Tag holds an escaped
 * term form or a result-set name. Nodes are owned through unique_ptr lists, so a node's address
 * stays valid while siblings are added or removed around it. The editing commands move a subtree
 * by copying it to its new place and then deleting the old one, so pointers into the old one must
 * not be used afterwards.
 */
#include "query/query_tree.h"

#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"

#include <algorithm>

// ---- QueryNode / QueryTree -------------------------------------------------------

namespace {
// Gives list.size() when the node is not in the list; callers test for that or leave it to
// insertAt to clamp.
template <typename List>
size_t IndexIn(const List& list, const QueryNode* node) {
    auto it = std::find_if(list.begin(), list.end(), [node](const auto& p) { return p.get() == node; });
    return size_t(it - list.begin());
}

// Counts the node itself too: a leaf gives 1, an operator over two leaves 3.
int CountBelow(const QueryNode* node) {
    int n = 1;
    for (int i = 0; i < node->childCount(); ++i) n += CountBelow(node->child(i));
    return n;
}
}  // namespace

QueryNode* QueryNode::nextSibling() const {
    if (!m_parent) return nullptr;  // roots: asked of the tree
    const auto& list = m_parent->m_children;
    size_t i = IndexIn(list, this);
    return i + 1 < list.size() ? list[i + 1].get() : nullptr;
}

QueryNode* QueryNode::previousSibling() const {
    if (!m_parent) return nullptr;
    const auto& list = m_parent->m_children;
    size_t i = IndexIn(list, this);
    return i > 0 && i < list.size() ? list[i - 1].get() : nullptr;
}

int QueryTree::count() const {
    int n = 0;
    for (const auto& r : m_roots) n += CountBelow(r.get());
    return n;
}

// A root has no parent, so its siblings are the tree's own root list. Insertion and removal go
// through here and need no separate case for roots.
std::vector<std::unique_ptr<QueryNode>>& QueryTree::siblingsOf(QueryNode* node) {
    return node->m_parent ? node->m_parent->m_children : m_roots;
}

QueryNode* QueryTree::insertAt(std::vector<std::unique_ptr<QueryNode>>& list, size_t pos, QueryNode* parent,
                               const QString& text, const QString& tag) {
    auto node = std::make_unique<QueryNode>();
    node->Text = text;
    node->Tag = tag;
    node->m_parent = parent;
    QueryNode* raw = node.get();
    // Clamping keeps the iterator in range: addNext passes size + 1 when its sibling is not found,
    // and the node is then appended. The raw pointer is taken earlier because the move empties
    // node.
    list.insert(list.begin() + std::ptrdiff_t(std::min(pos, list.size())), std::move(node));
    return raw;
}

QueryNode* QueryTree::addRoot(const QString& text, const QString& tag) {
    return insertAt(m_roots, m_roots.size(), nullptr, text, tag);
}

QueryNode* QueryTree::addChild(QueryNode* parent, const QString& text, const QString& tag) {
    return insertAt(parent->m_children, parent->m_children.size(), parent, text, tag);
}

QueryNode* QueryTree::addNext(QueryNode* sibling, const QString& text, const QString& tag) {
    auto& list = siblingsOf(sibling);
    return insertAt(list, IndexIn(list, sibling) + 1, sibling->m_parent, text, tag);
}

QueryNode* QueryTree::addPrevious(QueryNode* sibling, const QString& text, const QString& tag) {
    auto& list = siblingsOf(sibling);
    return insertAt(list, IndexIn(list, sibling), sibling->m_parent, text, tag);
}

void QueryTree::remove(QueryNode* node) {
    auto& list = siblingsOf(node);
    size_t i = IndexIn(list, node);
    // Erasing the owning pointer destroys the node and everything below it.
    if (i < list.size()) list.erase(list.begin() + std::ptrdiff_t(i));
}

// ---- Term forms -----------------------------------------------------------------

QString MakeTermForm(const QString& term, const QString& rest) {
    QString out;
    out.reserve(term.size() + rest.size() + 4);
    for (QChar c : term) {
        // The backslash is escaped as well as the slash, so that SplitTermForm can restore the
        // term exactly: a/b with the rest /4 becomes a\/b/4.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(rest);
    return out;
}

// Ends the term at the first unescaped slash, which stays at the front of rest: a\/b/4 gives the
// term a/b and the rest /4. hasTerm is set only when such a slash is found. A backslash that ends
// the form stands for itself.
SplitTerm SplitTermForm(const QString& form) {
    SplitTerm r;
    QString term;
    for (qsizetype i = 0; i < form.size(); ++i) {
        QChar c = form[i];
        if (c == QLatin1Char('\\') && i + 1 < form.size()) {
            term.append(form[++i]);
        } else if (c == QLatin1Char('/')) {
            r.hasTerm = true;
            r.term = term;
            r.rest = form.mid(i);
            return r;
        } else {
            term.append(c);
        }
    }
    return r;
}

// ---- Strings --------------------------------------------------------------------

namespace {
const QString kProgramError = QStringLiteral("程序出错");

// Writes both operands before their operator, so (A or B) and C comes out as A B or C and. The
// operator is taken from Tag here, from Text in BuildDisplay.
void BuildRpn(const QueryNode* node, bool quoted, const QString& charset, QString& out) {
    if (node->hasChildren()) {
        if (node->childCount() != 2) {
            MsgBox(kProgramError);
            return;
        }
        BuildRpn(node->child(0), quoted, charset, out);
        out.append(QLatin1Char(' '));
        BuildRpn(node->child(1), quoted, charset, out);
        out.append(QLatin1Char(' '));
        out.append(node->Tag);
        return;
    }
    const SplitTerm s = SplitTermForm(node->Tag);
    if (!s.hasTerm) {
        out.append(node->Tag);  // a result-set name
    } else if (quoted) {
        out.append(QuoteTerm(s.term));
        out.append(s.rest);
    } else {
        out.append(TermToHex(s.term, charset));
        out.append(s.rest);
    }
}

void BuildDisplay(const QueryNode* node, QString& out) {
    if (!node->hasChildren()) {
        out.append(node->Text);
        return;
    }
    if (node->childCount() != 2) {
        MsgBox(kProgramError);
        return;
    }
    // Each operator writes its own parentheses, the outermost one too: ((A or B) and C). A single
    // leaf gets none.
    out.append(QLatin1Char('('));
    BuildDisplay(node->child(0), out);
    out.append(QLatin1Char(' '));
    out.append(node->Text);
    out.append(QLatin1Char(' '));
    BuildDisplay(node->child(1), out);
    out.append(QLatin1Char(')'));
}
}  // namespace

QString BuildRpnString(const QueryNode* node, const QString& charset) {
    if (!node) return {};
    const bool quoted = ClassifyQueryCharset(charset) == QueryCharsetKind::Gbk;
    QString out;
    BuildRpn(node, quoted, charset, out);
    return out;
}

QString BuildQueryDisplay(const QueryNode* node) {
    if (!node) return {};
    QString out;
    BuildDisplay(node, out);
    return out;
}

QString JoinTermsWithAnd(const QStringList& parts) {
    QString out;
    for (const QString& p : parts) {
        if (p.isEmpty()) continue;
        out.append(p);
        out.append(QStringLiteral(" and "));
    }
    if (out.isEmpty()) throw RuntimeError(5, QStringLiteral("无效的过程调用或参数"));
    // Drops the last separator, which is 5 characters long: the parts a, "" and b first give "a
    // and b and ", then "a and b".
    out.chop(5);
    return out;
}

// ---- Editing --------------------------------------------------------------------

namespace {
// The first copy becomes the last child of dest and the second follows it, so children that dest
// already has stay in front and the order of src is kept.
void CopyChildren(QueryNode* dest, const QueryNode* src, QueryTree& nodes) {
    QueryNode* made = nullptr;
    for (int i = 0; i < src->childCount() && i < 2; ++i) {
        const QueryNode* from = src->child(i);
        made = made ? nodes.addNext(made, from->Text, from->Tag) : nodes.addChild(dest, from->Text, from->Tag);
        if (from->hasChildren()) CopyChildren(made, from, nodes);
    }
}
}  // namespace

// Puts a new operator where node stood, with a copy of node as its first child. node itself is
// destroyed, so callers must go on with the returned pointer; setting its Tag and adding the
// second operand is left to them.
QueryNode* InsertOperatorNode(const QString& text, QueryNode* node, QueryTree& nodes) {
    QueryNode* made = nodes.addPrevious(node, text, QString());
    QueryNode* first = nodes.addChild(made, node->Text, node->Tag);
    if (node->hasChildren()) CopyQuerySubtree(first, node, nodes);
    DeleteQuerySubtree(node, nodes);
    return made;
}

void CopyQuerySubtree(QueryNode* dest, const QueryNode* src, QueryTree& nodes) {
    CopyChildren(dest, src, nodes);
}

void DeleteQuerySubtree(QueryNode* node, QueryTree& nodes) {
    if (node->hasChildren()) {
        if (node->childCount() != 2) {
            MsgBox(QStringLiteral("Isn't two child tree"));
            return;
        }
        // Child 1 goes first so that the other operand is still at index 0 for the next call.
        DeleteQuerySubtree(node->child(1), nodes);
        DeleteQuerySubtree(node->child(0), nodes);
    }
    nodes.remove(node);
}

// A selected leaf becomes the operator in place, while a selected operator is wrapped in a new
// one. If the tree has nodes but none is selected, nothing is added and the result is null.
QueryNode* AddQueryOperand(QueryTree& tree, QueryNode* selected, const QString& text, const QString& tag) {
    if (tree.isEmpty()) return tree.addRoot(text, tag);
    if (!selected) return nullptr;
    if (selected->hasChildren()) {
        QueryNode* op = InsertOperatorNode(QStringLiteral("and"), selected, tree);
        op->Tag = QStringLiteral("and");
        tree.addNext(op->firstChild(), text, tag);
        return op;
    }
    // The leaf's content must be copied into its first child before Text and Tag are overwritten
    // below.
    tree.addChild(selected, selected->Text, selected->Tag);
    tree.addChild(selected, text, tag);
    selected->Text = QStringLiteral("and");
    selected->Tag = QStringLiteral("and");
    return selected;
}

// An operator needs two operands, so when one is deleted the other takes the operator's place. A
// selected root is deleted with its whole tree.
void DeleteQueryOperand(QueryTree& tree, QueryNode* selected) {
    if (!selected) return;
    QueryNode* parent = selected->parent();
    if (!parent) {
        DeleteQuerySubtree(selected, tree);
        return;
    }
    QueryNode* other = selected->nextSibling();
    if (!other) other = selected->previousSibling();
    if (!other) return;  // an operator with one operand cannot be made by the commands
    if (!parent->parent()) {
        // The root node stays and takes over the other operand's content. Copied children are
        // appended, so the root may briefly have four children until both old operands are deleted
        // below.
        if (other->hasChildren()) CopyQuerySubtree(parent, other, tree);
        parent->Text = other->Text;
        parent->Tag = other->Tag;
        DeleteQuerySubtree(other, tree);
        DeleteQuerySubtree(selected, tree);
        return;
    }
    // Below the root, the copy is placed beside parent while other still exists; deleting parent
    // then removes both old operands with it.
    QueryNode* copy = tree.addPrevious(parent, other->Text, other->Tag);
    if (other->hasChildren()) CopyQuerySubtree(copy, other, tree);
    DeleteQuerySubtree(parent, tree);
}
