#pragma once
// The ways a settings file is found damaged, for the tests of the program's
// start and of brelmio-seed: each damages the closed, seeded file in place;
// and the defaults a new file is to hold, to compare it with.
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct SettingsDamage {
    const char* name;
    std::function<void(const QString& file)> damage;
    bool folder;  // a folder takes the file's place
};

inline std::vector<SettingsDamage> SettingsDamages() {
    return {
        {"cut to half", [](const QString& file) { ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() / 2)); },
         false},
        {"its header overwritten",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(100, '\xA5'));
         },
         false},
        {"a folder in its place",
         [](const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkpath(file + "/inside"));
         },
         true},
    };
}

// What the seed writes into an empty store, held in memory.
inline std::unique_ptr<SettingsStore> DefaultSettingsInMemory() {
    auto defaults = SettingsStore::OpenInMemory();
    SeedOptions seeded;
    seeded.store = defaults.get();
    SeedSettings(seeded);
    return defaults;
}
