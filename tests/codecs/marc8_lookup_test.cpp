// The MARC-8 decoder finds Extended Latin sequences through an index read
// from the table; it must give exactly what the walk through the table
// gives, for every first and second byte and whatever follows them.
#include "records/marc8_decoder.h"
#include "records/marc8_table.h"

#include <gtest/gtest.h>

#include <random>

namespace {

void ExpectSameAsTheWalk(const std::vector<unsigned char>& bytes, qsizetype position) {
    const qsizetype n = qsizetype(bytes.size());
    const Marc8Match walk = LookupMarc8Trie(Marc8Trie(), position, n, bytes.data());
    const Marc8Match indexed = LookupMarc8Latin(bytes.data(), position, n);
    QByteArray shown(reinterpret_cast<const char*>(bytes.data()), n);
    EXPECT_EQ(indexed.length, walk.length) << shown.toHex(' ').toStdString() << " at " << position;
    EXPECT_EQ(indexed.codePoint, walk.codePoint) << shown.toHex(' ').toStdString() << " at " << position;
}

TEST(Marc8Lookup, IndexAgreesWithTheWalkThroughTheTable) {
    // Every pair of bytes, alone and followed by bytes that continue some
    // sequences of three (letters, marks, the middle dot) or none.
    const int thirds[] = {-1, 'A', 'L', 'O', 'o', 'u', 0xA8, 0xE3, 0xE4, 0xE8, 0x1F};
    for (int round = 0; round < 2; ++round) {
        if (round == 1) BuildMarc8Trie();  // a rebuilt table gets an index of its own
        for (int b = 0; b < 256; ++b) {
            ExpectSameAsTheWalk({uchar(b)}, 0);
            for (int x = 0; x < 256; ++x)
                for (int y : thirds) {
                    std::vector<unsigned char> bytes = {uchar(b), uchar(x)};
                    if (y >= 0) bytes.push_back(uchar(y));
                    ExpectSameAsTheWalk(bytes, 0);
                }
        }
    }
    // Random runs over the bytes that begin sequences, read from every position.
    const unsigned char alphabet[] = {'A', 'L', 'l', 'O', 'e', 0xA8, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE8, 0xF2, 0x1B, 'g', 'a'};
    std::mt19937 rng(3);
    for (int round = 0; round < 20000; ++round) {
        std::vector<unsigned char> bytes(1 + rng() % 6);
        for (auto& c : bytes) c = alphabet[rng() % std::size(alphabet)];
        for (qsizetype p = 0; p < qsizetype(bytes.size()); ++p) ExpectSameAsTheWalk(bytes, p);
    }
}

}  // namespace
