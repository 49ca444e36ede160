#pragma once
// Runs a piece of work on the local database inside one transaction:
// committed when the work returns, rolled back (and the failure passed on)
// when it throws.
#include "platform/database.h"

template <class Work>
auto InLocalTransaction(Database& db, Work work) {
    try {
        db.BeginTrans();
    } catch (...) {
        // A BEGIN refused on a locked file still counts as open: close the
        // count again so later statements do not run outside a transaction.
        try {
            db.Rollback();
        } catch (...) {
        }
        throw;
    }
    try {
        auto result = work();
        db.CommitTrans();
        return result;
    } catch (...) {
        try {
            db.Rollback();
        } catch (...) {
        }
        throw;
    }
}
