#include "search/ui/search_session_ui.h"

#include "query/ui/frmQuery.h"
#include "search/search_session.h"
#include "shell/program_end.h"

void InstallSearchSessionLinks() {
    frmQuery::SetResultSetSource(&SearchSession::ResultSetsForTag);
    SearchSession::SetProgramEnd([] { EndProgram(); });
}

QueryDialogResult RunQueryBuilder() {
    frmQuery& q = frmQuery::instance();
    q.exec();
    return {q.flag2, q.scanflag, q.str_tmpRPNString, q.str_tmpString};
}

QueryBuilderForms CurrentQueryBuilderForms() {
    const frmQuery& q = frmQuery::instance();
    return {q.str_tmpRPNString, q.str_tmpunicodeRPNStr};
}
