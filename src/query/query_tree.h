#pragma once
// The complex query as a tree, and the routines that turn it into query
// strings and edit it.
//
// Nodes carry a Text (what the user sees) and a Tag:
//   term leaf        Text "题名 = 中国"  Tag: the term form  中国/4/3///1/
//   result-set leaf  Text "Set3"         Tag "Set3"
//   operator         Text "and"          Tag "and", exactly two children
//                                         (left operand first)
//
// In a tag the term field is the text before the first "/" that is not
// escaped: inside the term a "/" is written "\/" and a backslash "\\"
// (MakeTermForm, SplitTermForm), so a term that holds "/" never changes the
// operand structure.  The tag never leaves the dialog: the query strings
// handed out carry the term quoted (term_quoting.h) or in hex.
//
// QueryTree stands for the node collection of a tree view: nodes are added
// as the last child of a node, as the next or the previous sibling of a node
// (roots included), and removed with all their descendants.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QueryNode {
public:
    QString Text;
    QString Tag;

    QueryNode* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    QueryNode* child(int index) const { return m_children.at(size_t(index)).get(); }
    QueryNode* firstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    QueryNode* nextSibling() const;
    QueryNode* previousSibling() const;
    bool hasChildren() const { return !m_children.empty(); }

private:
    friend class QueryTree;
    QueryNode* m_parent = nullptr;
    std::vector<std::unique_ptr<QueryNode>> m_children;
};

class QueryTree {
public:
    QueryTree() = default;
    QueryTree(const QueryTree&) = delete;
    QueryTree& operator=(const QueryTree&) = delete;

    bool isEmpty() const { return m_roots.empty(); }
    // The first root (the tree has one root outside an edit in progress).
    QueryNode* root() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    int rootCount() const { return int(m_roots.size()); }
    QueryNode* rootAt(int index) const { return m_roots.at(size_t(index)).get(); }
    int count() const;  // all nodes

    QueryNode* addRoot(const QString& text, const QString& tag);
    QueryNode* addChild(QueryNode* parent, const QString& text, const QString& tag);
    QueryNode* addNext(QueryNode* sibling, const QString& text, const QString& tag);
    QueryNode* addPrevious(QueryNode* sibling, const QString& text, const QString& tag);
    // Removes the node with all its descendants.
    void remove(QueryNode* node);
    void clear() { m_roots.clear(); }

private:
    std::vector<std::unique_ptr<QueryNode>>& siblingsOf(QueryNode* node);
    QueryNode* insertAt(std::vector<std::unique_ptr<QueryNode>>& list, size_t pos, QueryNode* parent,
                        const QString& text, const QString& tag);
    std::vector<std::unique_ptr<QueryNode>> m_roots;
};

// ---- Term forms -------------------------------------------------------------

// term (escaped) & rest; rest normally begins with "/".
QString MakeTermForm(const QString& term, const QString& rest);
struct SplitTerm {
    bool hasTerm = false;  // false: no unescaped "/" (a result-set name)
    QString term;          // unescaped
    QString rest;          // from the first unescaped "/" on
};
SplitTerm SplitTermForm(const QString& form);

// ---- Strings ----------------------------------------------------------------

// The RPN query string of the subtree: left, right, operator, in postorder.
// "GBK" (any case) writes each term in double quotes (QuoteTerm); any other
// character set writes it in hex (TermToHex).  An operator with other than
// two children: message box "程序出错" and the subtree gives "".
QString BuildRpnString(const QueryNode* node, const QString& charset);

// "(left op right)" for operators, the Text of a leaf; "程序出错" as above.
QString BuildQueryDisplay(const QueryNode* node);

// The non-empty parts joined by " and ".  Nine empty parts: RuntimeError 5.
QString JoinTermsWithAnd(const QStringList& parts);

// ---- Editing ----------------------------------------------------------------

// Puts a new node with `text` in the place of `node`, with a copy of `node`
// (and its subtree) as its only child; `node` is deleted.  The caller sets
// the new node's Tag and adds the right operand after its first child.
QueryNode* InsertOperatorNode(const QString& text, QueryNode* node, QueryTree& nodes);
// Copies the two children of src (with their subtrees) under dest.
void CopyQuerySubtree(QueryNode* dest, const QueryNode* src, QueryTree& nodes);
// Removes the node and its subtree; a node with other than two children:
// message box "Isn't two child tree" and nothing below it is removed.
void DeleteQuerySubtree(QueryNode* node, QueryTree& nodes);

// The complex tab's commands on the tree (the window shows the messages for
// a missing selection).
//
// Adds an operand: into an empty tree as the root; otherwise the selected
// operand or subtree becomes the left and the new operand the right operand
// of a new "and".  Returns the node to select afterwards.
QueryNode* AddQueryOperand(QueryTree& tree, QueryNode* selected, const QString& text, const QString& tag);
// Deletes the selected operand together with its operator; the other operand
// takes the operator's place.  Deleting the root empties the tree.
void DeleteQueryOperand(QueryTree& tree, QueryNode* selected);
