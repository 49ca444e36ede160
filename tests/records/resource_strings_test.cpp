// Every resource string the program asks for by a literal id is in the
// table: a missing one would show as an empty text.
#include "platform/resource_strings.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <set>

TEST(ResourceStrings, EveryIdTheSourcesUseIsInTheTable) {
    static const QRegularExpression call(QStringLiteral("ResString\\((\\d+)\\)"));
    std::set<int> used;
    QDirIterator it(QStringLiteral(BRELMIO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) used.insert(m.next().captured(1).toInt());
    }
    ASSERT_GT(used.size(), 100u);  // the scan found the program's calls
    for (int id : used) EXPECT_TRUE(HasResString(id)) << "resource string " << id << " is missing";
}

TEST(ResourceStrings, ConnectionFailedTextOfTheTransfers) {
    EXPECT_EQ(ResString(3516), QStringLiteral("连接"));
    EXPECT_EQ(ResString(3517), QStringLiteral("失败"));
}
