#include "localdb/local_database.h"

#include "platform/database.h"
#include "platform/process_state.h"

void OpenLocalDatabase() {
    ProcessState& s = AppState();
    s.db_local.reset();
    s.db_local = Database::Open(s.str_dbpath + kLocalDbFile);
}
