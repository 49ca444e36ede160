/*
 * Looks up MARC-8 characters: those of the single-byte sets in arrays indexed by set and position,
 * the three-byte ones by binary search in the sorted table. The arrays are filled on the first
 * single-byte lookup that passes its range checks and are only read after that. Both lookups
 * answer code 0 where they find no character.
 */
#include "records/marc8_sets.h"

#include "records/marc8_set_tables.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr char kSingleSets[] = {'g', 'b', 'p', 'N', 'Q', 'S', '2', '3', '4'};

int SingleSetIndex(char finalByte) {
    const auto* at = std::find(std::begin(kSingleSets), std::end(kSingleSets), finalByte);
    return at == std::end(kSingleSets) ? -1 : int(at - std::begin(kSingleSets));
}

// The single-byte sets spread out by set and position, made once from the
// sorted table.
using SetTable = std::array<Marc8SetChar, 128>;
const std::array<SetTable, std::size(kSingleSets)>& SingleSets() {
    static const auto sets = [] {
        std::array<SetTable, std::size(kSingleSets)> out{};
        for (const Marc8SetEntry& e : Marc8SingleByteTable()) {
            const int set = SingleSetIndex(e.set);
            if (set >= 0 && e.byte < 128) out[size_t(set)][e.byte] = {char32_t(e.code), e.combining};
        }
        return out;
    }();
    return sets;
}

}  // namespace

bool IsKnownMarc8Set(char finalByte, bool multibyte) {
    if (multibyte) return finalByte == '1';
    return SingleSetIndex(finalByte) >= 0;
}

Marc8SetChar Marc8SetCharacter(char finalByte, unsigned char byte) {
    const int set = SingleSetIndex(finalByte);
    // An unknown set must be turned away before the indexing: -1 cast to size_t would point far
    // past the array.
    if (byte < 0x21 || byte > 0x7E || set < 0) return {};
    return SingleSets()[size_t(set)][byte];
}

Marc8SetChar Marc8EaccCharacter(unsigned char b1, unsigned char b2, unsigned char b3) {
    if (b1 > 0x7F || b2 > 0x7F || b3 > 0x7F) return {};
    const quint32 key = (quint32(b1) << 16) | (quint32(b2) << 8) | b3;
    const std::span<const Marc8EaccEntry> table = Marc8EaccTable();
    // lower_bound stops at the first entry not below the key, so an absent key lands on a larger
    // neighbour or the end; hence the test that follows.
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const Marc8EaccEntry& e, quint32 k) { return e.marc8 < k; });
    if (it == table.end() || it->marc8 != key) return {};
    return {char32_t(it->code), false};
}
