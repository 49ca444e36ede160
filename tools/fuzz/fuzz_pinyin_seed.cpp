// The pinyin readings the seed program imports (word.tsv and cell.tsv,
// "汉字<TAB>拼音" a line), into a real SQLite pinyin database: a malformed
// line is refused with its file and line; what is taken is stored as
// written, quotes and backslashes included (SQLite reads the noncharacters
// U+FFFE and U+FFFF back as U+FFFD).
#include "aids/reference_schema.h"
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "seed/seed_internal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Fixture {
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    Fixture() {
        QDir().mkpath(dir.path() + QStringLiteral("/pinyin"));
        db = Database::Create(dir.path() + QStringLiteral("/VURIR.mdb"));
        CreatePinyinDatabaseSchema(*db);
    }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + QStringLiteral("/pinyin/") + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
};

// `text` as SQLite gives it back through its UTF-16 interface: the
// noncharacters U+FFFE and U+FFFF come back as U+FFFD.
QString AsReadBack(QString text) {
    for (QChar& c : text)
        if (c.unicode() >= 0xFFFE) c = QChar::ReplacementCharacter;
    return text;
}

// The lines the import takes, as it splits them, as they read back.
QList<QPair<QString, QString>> Taken(const QByteArray& bytes) {
    QList<QPair<QString, QString>> rows;
    for (QString line : AsReadBack(QString::fromUtf8(bytes)).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        rows.append({line.left(tab), line.mid(tab + 1)});
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    // The input is the word table; its second half also goes in as the
    // cell table.
    const QByteArray word(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray cell = word.mid(word.size() / 2);
    f.Write(QStringLiteral("word.tsv"), word);
    f.Write(QStringLiteral("cell.tsv"), cell);
    try {
        FillPinyinTables(*f.db, f.dir.path());
    } catch (const RuntimeError& e) {
        // A malformed line, named; any other failure (the statement
        // refusing what the lines became) is a fault.
        if (!e.description().startsWith(QStringLiteral("缺省配置文件有误"))) std::abort();
        return 0;
    }
    const QList<QPair<QString, QString>> rows = Taken(word);
    auto rs = f.db->OpenRecordset(QStringLiteral("SELECT zw, py FROM word ORDER BY rowid"));
    qsizetype i = 0;
    for (; !rs->IsEOF(); rs->MoveNext(), ++i) {
        if (i >= rows.size() || rs->Text(QStringLiteral("zw")) != rows[i].first ||
            rs->Text(QStringLiteral("py")) != rows[i].second)
            std::abort();
    }
    if (i != rows.size()) std::abort();
    return 0;
}
