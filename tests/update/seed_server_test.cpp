// The version server's login is no setting the seed writes.
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "update/version_server.h"

#include "test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionServerSeed, TheSeedWritesNoPassword) {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedSettings(o);
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, kVersionServerSection, "Password"));
    for (const auto& p : GetAllSettings(kAppMain, kVersionServerSection)) EXPECT_NE(p.second, "qomb") << p.first.toStdString();
    // The defaults hold all the same.
    const VersionServer s = ReadVersionServer();
    EXPECT_EQ(s.userName, "qomb");
    EXPECT_EQ(s.password, "qomb");
    EXPECT_EQ(s.port, 10021);
}

}  // namespace
