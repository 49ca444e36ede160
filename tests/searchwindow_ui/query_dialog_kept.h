#pragma once
// Keeps the process's one query dialog (frmQuery::instance()) as a test
// found it: the dialog keeps the last query confirmed in it and puts its
// rows back at its next opening, so a test that confirms queries in it
// gives the members back at its end, or takes away the dialog it made.
#include "query/ui/frmQuery.h"

#include <QApplication>
#include <QPointer>

#include <tuple>

class QueryDialogKept {
    // The dialog made so far (a window of its own), if any.
    static frmQuery* Existing() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmQuery*>(w)) return d;
        return nullptr;
    }
    // The members that keep the last confirmed query.
    static auto Members(frmQuery& d) {
        return std::tie(d.flag2, d.scanflag, d.str_tmpRPNString, d.str_tmpunicodeRPNStr, d.str_tmpString,
                        d.simplesearchflag, d.scan_pointstr, d.scan_numstr, d.str_addition);
    }

public:
    QueryDialogKept() : m_found(Existing()) {
        if (m_found) m_kept = Members(*m_found);
    }
    ~QueryDialogKept() {
        if (m_found)
            Members(*m_found) = m_kept;
        else
            delete Existing();
    }
    QueryDialogKept(const QueryDialogKept&) = delete;
    QueryDialogKept& operator=(const QueryDialogKept&) = delete;

private:
    QPointer<frmQuery> m_found;
    std::tuple<bool, bool, QString, QString, QString, bool, QString, QString, QString> m_kept;
};
