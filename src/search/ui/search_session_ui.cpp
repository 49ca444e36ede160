#include "search/ui/search_session_ui.h"

QueryDialogResult RunQueryBuilder(const QStringList& resultSets, const frmQuery::SpecialCharPicker& picker) {
    frmQuery& q = frmQuery::instance();
    q.resultSetNames = resultSets;
    q.specialCharPicker = picker;
    q.exec();
    QueryDialogResult r{.search = q.flag2,
                        .scan = q.scanflag,
                        .rpn = q.str_tmpRPNString,
                        .display = q.str_tmpString,
                        .unicodeRpn = q.str_tmpunicodeRPNStr};
    // The dialog keeps the access point of the last browse confirmed in it;
    // only a browse chosen now has one.
    if (q.scanflag) {
        r.scanPoint = q.scan_pointstr;
        r.scanUse = q.scan_numstr;
    }
    return r;
}
