/*
 * Reads the version server's address and login afresh from the settings at each call, replacing
 * each missing or empty value with its default.
 */
#include "update/version_server.h"

#include "platform/settings_store.h"

namespace {
QString ValueOr(const QString& key, const QString& fallback) {
    const QString value = GetSetting(kAppMain, kVersionServerSection, key);
    return value.isEmpty() ? fallback : value;
}
}  // namespace

VersionServer ReadVersionServer() {
    VersionServer server;
    server.address = ValueOr(QStringLiteral("Address"), kDefaultVersionServerAddress).trimmed();
    bool ok = false;
    const int port = ValueOr(QStringLiteral("Port"), QString::number(kDefaultVersionServerPort)).trimmed().toInt(&ok);
    // Text that is no number leaves ok false, so "abc", "0" and "70000" all give 10021.
    server.port = ok && port >= 1 && port <= 65535 ? port : kDefaultVersionServerPort;
    server.userName = ValueOr(QStringLiteral("UserName"), kDefaultVersionServerUser);
    server.password = ValueOr(QStringLiteral("Password"), kDefaultVersionServerPassword);
    return server;
}
