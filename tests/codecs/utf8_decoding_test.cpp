// UTF-8 records are decoded by a fast path for well-formed text that hands
// everything else to Qt's decoder.  Whatever the bytes, the result must be
// exactly what Qt's decoder alone gives.
#include "records/charsets.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <random>

namespace {

QString QtDecoded(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

TEST(Utf8Decoding, AgreesWithQtOnWellFormedAndMalformedBytes) {
    const Charset utf8 = ResolveCharset("utf-8", CharsetUse::Read);
    // Pieces that matter: ASCII runs (long enough for the wide steps), every
    // sequence length, the edges of overlong forms, surrogates, noncharacters
    // and the largest code point, byte-order marks, lone and cut-off bytes.
    const QByteArray pieces[] = {
        "a", "Title of the record ", "0123456789abcdefghij", "\x1f" "a",
        "\xc3\xa9", "\xc2\x80", "\xdf\xbf", "\xe4\xb8\xad", "\xe0\xa0\x80", "\xef\xbf\xbd",
        "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80",
        "\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
        "\xed\xa0\x80", "\xed\xbf\xbf", "\xed\x9f\xbf",
        "\xef\xbf\xbe", "\xef\xbf\xbf", "\xef\xb7\x90", "\xef\xb7\xaf", "\xf0\x9f\xbf\xbe",
        "\xef\xbb\xbf", "\x80", "\xbf", "\xc3", "\xe4\xb8", "\xf0\x9f\x98", "\xfe", "\xff",
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 30000; ++round) {
        QByteArray bytes;
        const int parts = static_cast<int>(rng() % 8);
        for (int i = 0; i < parts; ++i) {
            if (rng() % 10 == 0) bytes += char(rng() % 256);
            else bytes += pieces[rng() % std::size(pieces)];
        }
        const QString expected = QtDecoded(bytes);
        EXPECT_EQ(DecodeBytes(utf8, bytes.constData(), bytes.size()), expected) << Hex(bytes).toStdString();
        // Appended to text already there.
        QString out = QStringLiteral("x");
        AppendDecodedBytes(utf8, bytes.constData(), bytes.size(), out);
        EXPECT_EQ(out, QStringLiteral("x") + expected) << Hex(bytes).toStdString();
    }
}

}  // namespace
