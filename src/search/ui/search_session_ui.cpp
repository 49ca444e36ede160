#include "search/ui/search_session_ui.h"

QueryDialogResult RunQueryBuilder(const QStringList& resultSets, const frmQuery::SpecialCharPicker& picker) {
    frmQuery& q = frmQuery::instance();
    q.resultSetNames = resultSets;
    q.specialCharPicker = picker;
    q.exec();
    return {q.flag2, q.scanflag, q.str_tmpRPNString, q.str_tmpString};
}

QueryBuilderForms CurrentQueryBuilderForms() {
    const frmQuery& q = frmQuery::instance();
    return {q.str_tmpRPNString, q.str_tmpunicodeRPNStr};
}
