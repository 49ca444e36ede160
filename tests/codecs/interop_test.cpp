// Records exchanged with an independent ISO 2709 implementation,
// yaz-marcdump: what our writer produces yaz reads with the same fields and
// values, and what yaz writes our reader reads with the same fields and
// values, in UTF-8, GBK and MARC-8.
#include "oracles.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records_helper.h"

#include <gtest/gtest.h>

namespace {

// Composes text before comparison, because the same letter can be spelled two ways: "é" as one
// code point, or as "e" followed by U+0301. A conversion through MARC-8 may change the spelling
// without changing the text. Tags and indicators are compared as they stand.
std::vector<FlatField> Nfc(std::vector<FlatField> fields) {
    for (auto& f : fields) {
        f.content = f.content.normalized(QString::NormalizationForm_C);
        for (auto& s : f.subfields) s = s.normalized(QString::NormalizationForm_C);
    }
    return fields;
}

// Every record of a byte stream, read by our reader.
std::vector<colfield> ReadAll(const QByteArray& bytes, const QString& charset, const QString& type) {
    std::vector<colfield> out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The final true says that no more bytes will come, so a last record without its
        // terminator is still returned instead of being reported as incomplete with 0.
        const qsizetype n = Iso2709RecordSize(bytes.constData() + at, bytes.size() - at, CharsetUnitWidth(charset), true);
        // Without this stop a size of 0 would leave the position unchanged and loop forever. Bytes
        // left over are not reported here, so callers check the number of records.
        if (n <= 0) break;
        Iso2709ReadResult r;
        out.push_back(ParseIso2709Record(charset, type, 0, bytes.mid(at, n), &r));
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function. A
        // damaged record therefore stays in the result and keeps its place in the order.
        EXPECT_EQ(r.status, Iso2709ReadResult::Ok) << r.errorText.toStdString();
        at += n;
    }
    return out;
}

OracleRun YazDump(const QStringList& args) { return RunOracle(QStringLiteral("yaz-marcdump"), args); }

TEST(Interop, YazReadsWhatWeWrite) {
    const std::vector<colfield> records = {
        MakeRecord("usmarc", {{"000", "", "nam a  "},
                              {"001", "", "ocm12345"},
                              {"008", "", "880715s1988    mau           000 0 eng  "},
                              {"100", "1 ", "|aDvořák, Antonín,|d1841-1904."},
                              {"245", "10", "|aSymphonies /|cAntonín Dvořák ; 中文题名."},
                              {"650", " 0", "|aSymphonies|xScores."}}),
        MakeRecord("usmarc", {{"000", "", "cam a  "},
                              {"001", "", "2"},
                              {"245", "00", "|aÜber das Café|bZweiter Teil"},
                              {"700", "1 ", "|aБиблиотека"}}),
        MakeRecord("usmarc", {{"000", "", "nam a  "},
                              {"001", "", "3"},
                              {"245", "10", "|a中国图书馆分类法 /|c国家图书馆编."},
                              {"500", "  ", "|aБиблиотека; ΕΛΛΗΝΙΚΑ; ±°"}}),
    };
    const struct {
        const char* charset;
        // Both cases ask for UTF-8 output in the end, so one parser reads what yaz prints. The GBK
        // case has yaz do the decoding.
        QStringList yazArgs;
    } cases[] = {
        {"utf-8", {}},
        {"GBK", {"-f", "GBK", "-t", "UTF-8"}},
    };
    for (const auto& c : cases) {
        QByteArray file;
        // Points into records, which outlives it. Skipped records are left out, so index i here
        // matches the i-th record yaz prints.
        std::vector<const colfield*> written;
        for (const auto& r : records) {
            // GBK holds neither ř nor Cyrillic in every record: only what it can.
            Iso2709WriteResult wr;
            const QByteArray bytes = EncodeIso2709Record(c.charset, "usmarc", r, &wr);
            if (!wr.ok) continue;
            file += bytes;
            written.push_back(&r);
        }
        // If every record were refused, the comparison loop below would have nothing to check.
        ASSERT_FALSE(written.empty()) << c.charset;
        const QString path = TestTempDir() + "/ours.mrc";
        ASSERT_TRUE(WriteFileBytes(path, file));
        const OracleRun yaz = YazDump(QStringList(c.yazArgs) << "-o" << "line" << path);
        ASSERT_TRUE(yaz.ok) << yaz.err.constData();
        QStringList leaders;
        const auto theirs = ParseYazLines(QString::fromUtf8(yaz.out), &leaders);
        // Fatal, because the loop indexes theirs by positions in written.
        ASSERT_EQ(theirs.size(), written.size()) << c.charset;
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(Nfc(theirs[i]), Nfc(Flat(*written[i]))) << c.charset << "\nyaz:\n" << Show(theirs[i]);
            // Our field 000 starts at leader/05, without the five-digit record length. For "nam a
            // " the first five characters are "nam a", which yaz shows at leader positions 5 to 9.
            EXPECT_EQ(leaders[int(i)].mid(5, 5), written[i]->Item(1).content.left(5));
        }
    }
}

TEST(Interop, WeReadWhatYazWrites) {
    const QString lines = QStringLiteral(
        "00000nam a2200000   4500\n"
        "001 rec-1\n"
        "008 880715s1988    mau           000 0 eng  \n"
        "100 1  $a Müller, Jürgen, $d 1950-\n"
        "245 10 $a Café society : $b a history / $c 王五.\n"
        "650  0 $a Coffeehouses $z France.\n"
        "\n"
        "00000cam a2200000   4500\n"
        "001 rec-2\n"
        "245 00 $a Библиотека и книга $n 2\n"
        "500    $a ΕΛΛΗΝΙΚΑ ΚΕΙΜΕΝΑ\n"
        "\n");
    const QString in = TestTempDir() + "/in.txt";
    ASSERT_TRUE(WriteFileBytes(in, lines.toUtf8()));
    // Expected values come from the input text through the same parser that reads yaz's line
    // output, so no hand-written field list has to be kept in step.
    const auto expected = ParseYazLines(lines);

    // UTF-8 records.
    const OracleRun utf8 = YazDump({"-i", "line", "-o", "marc", in});
    ASSERT_TRUE(utf8.ok) << utf8.err.constData();
    const auto ours = ReadAll(utf8.out, "utf-8", "usmarc");
    ASSERT_EQ(ours.size(), 2u);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(Nfc(Flat(ours[i])), Nfc(expected[i])) << "utf-8\nours:\n" << Show(Flat(ours[i]));

    // MARC-8 records (leader/09 blank): our reader switches to MARC-8 by itself.
    QString marc8Lines = lines;
    // Blanks leader/09 without changing the leader's length. The "22" in the pattern ties the
    // match to the leader. The expected fields stay valid, since Flat leaves the leader out.
    marc8Lines.replace("nam a22", "nam  22").replace("cam a22", "cam  22");
    ASSERT_TRUE(WriteFileBytes(in, marc8Lines.toUtf8()));
    const OracleRun marc8 = YazDump({"-i", "line", "-o", "marc", "-f", "utf-8", "-t", "marc8", in});
    ASSERT_TRUE(marc8.ok) << marc8.err.constData();
    // Proves that the bytes really are MARC-8. Otherwise plain UTF-8 output could pass the
    // comparisons below without testing the switch.
    ASSERT_TRUE(marc8.out.contains('\x1b'));  // escape sequences for the Cyrillic and Greek
    std::vector<Iso2709ReadResult> results;
    const auto fromMarc8 = ReadAll(marc8.out, "utf-8", "usmarc");
    ASSERT_EQ(fromMarc8.size(), 2u);
    // ... and yaz's own reading of the same bytes.
    const QString m8 = TestTempDir() + "/m8.mrc";
    ASSERT_TRUE(WriteFileBytes(m8, marc8.out));
    const OracleRun back = YazDump({"-f", "marc8", "-t", "utf-8", "-o", "line", m8});
    ASSERT_TRUE(back.ok) << back.err.constData();
    const auto yazRead = ParseYazLines(QString::fromUtf8(back.out));
    ASSERT_EQ(yazRead.size(), 2u);
    // Two comparisons for each record: against yaz's reading of the same bytes, then against the
    // original text. The second also catches a loss that both readers would share, such as a
    // character dropped when yaz wrote the MARC-8.
    for (size_t i = 0; i < fromMarc8.size(); ++i) {
        EXPECT_EQ(Nfc(Flat(fromMarc8[i])), Nfc(yazRead[i])) << "MARC-8\nours:\n" << Show(Flat(fromMarc8[i]));
        EXPECT_EQ(Nfc(Flat(fromMarc8[i])), Nfc(expected[i])) << "MARC-8\nours:\n" << Show(Flat(fromMarc8[i]));
    }
}

}  // namespace
