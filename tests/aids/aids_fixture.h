#pragma once
// The seeded settings and the seeded reference and pinyin databases of a
// fresh installation in the test's program folder.
#include "aids/reference_store.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void SeedAidsDatabases() {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedSettings(o);
    SeedDatabases(o);
}

class AidsFixture : public ::testing::Test {
protected:
    void SetUp() override { SeedAidsDatabases(); }
};
