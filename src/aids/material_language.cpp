/*
 * Derives two codes for a record: the material type from two leader characters and the cataloguing
 * language from the record's fields. The two language detectors follow one pattern: coded data
 * long enough to hold a language code is asked first, and the control number in 001 is the
 * fallback. They deliver two results, the language through n_language and an answer as return
 * value. The answer equals n_language when the coded data or 040 decided and is kLanguageUndecided
 * otherwise, so n_language may then hold a guess from 001 or still the caller's own value.
 */
#include "aids/material_language.h"

#include "records/field_lookup.h"
#include "records/record_model.h"

namespace {

// An empty string counts as blank, while a tab or line break counts as content.
bool IsBlank(const QString& s) {
    for (QChar c : s)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

// The content of the first field `tag` whose content is not blank, or "".
QString FirstNonBlankContent(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id == tag && !IsBlank(f.content)) return f.content;
    }
    return {};
}

// The data of the first subfield of the first field `tag` that has a
// subfield with non-blank data; "" when there is none.
QString FirstSubfieldOfFirstFilled(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id != tag || !f.subfields) continue;
        // Any filled subfield qualifies the field, but the first one is returned whatever its
        // code, so the result can itself be blank.
        for (int s = 1; s <= f.subfields->count(); ++s)
            if (!IsBlank(f.subfields->Item(s).subcontent)) return f.subfields->Item(1).subcontent;
    }
    return {};
}

// The trimmed data of the first $b of the first 040 that has a non-blank $b.
QString First040b(const colfield& record) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (f.id != QLatin1String("040") || !f.subfields) continue;
        bool filled = false;
        QString first;
        // A separate flag, because the first $b may be empty and an empty `first` would not show
        // that it was already met.
        bool seen = false;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            if (sf.subid != QLatin1String("|b")) continue;
            if (!seen) {
                first = sf.subcontent;
                seen = true;
            }
            if (!IsBlank(sf.subcontent)) filled = true;
        }
        // A blank first $b followed by a filled one ends the search here with the blank one's
        // text, which is why the caller still tests the result for emptiness.
        if (filled) return TrimSpacesAndLineBreaks(first);
    }
    return {};
}

// Character 6 of a union control number in 001: a digit one above the
// language code; '\0' when the 001 carries no union prefix, '?' when it has
// one but is shorter than 6 characters.
QChar UnionLanguageMark(const colfield& record, const QString& marc) {
    const QString n001 = GetFieldValue(record, QStringLiteral("find"), QStringLiteral("001"), marc, 1,
                                       QStringLiteral("nothing"), 1, QStringLiteral("nothing"));
    const QString prefix = n001.left(4);
    // The null character means "no union prefix" and must stay distinct from "?": the detectors
    // assume a default language for the first and change nothing for the second.
    if (n001.size() < 4 || (prefix != QLatin1String("VSK ") && prefix != QLatin1String("VSKB") &&
                            prefix != QLatin1String("VSKS")))
        return QChar();
    return n001.size() >= 6 ? n001.at(5) : QLatin1Char('?');
}

}  // namespace

void SetMaterialType(const QString& type, const QString& level, const QString& marc, int& n_material) {
    // The length test is needed because contains() looks for a substring: an empty type, or "ef"
    // as a whole, would otherwise match.
    const auto in = [&](const char* letters) { return type.size() == 1 && QLatin1String(letters).contains(type); };
    if (type == QLatin1String("a")) {
        if (level == QLatin1String("s")) n_material = kMaterialSerial;
        else if (level == QLatin1String("i")) n_material = kMaterialIntegrating;
        else n_material = kMaterialBook;
    } else if (type == QLatin1String("m")) {
        n_material = kMaterialComputerFile;
    } else if (in("ef")) {
        n_material = kMaterialMap;
    } else if (in("cdj")) {
        n_material = kMaterialMusic;
    } else if (in("gk")) {
        n_material = kMaterialVisual;
    } else if (type == QLatin1String("l")) {
        n_material = marc == QLatin1String("cnmarc") ? kMaterialComputerFile : kMaterialBook;
    } else if (type == QLatin1String("i")) {
        // The comparison is exact, so "usmarc-rus" gets a book here.
        n_material = marc == QLatin1String("usmarc") ? kMaterialVisual : kMaterialBook;
    } else {
        n_material = kMaterialBook;
    }
}

int DetectCnmarcLanguage(const colfield& record, int& n_language) {
    const QString a100 = FirstSubfieldOfFirstFilled(record, QStringLiteral("100"));
    // Offsets 22 to 24 are read, hence at least 25 characters.
    if (a100.size() >= 25) {
        const QString code = a100.mid(22, 3).toLower();
        if (code == QLatin1String("jpn")) return n_language = kLanguageJapanese;
        if (code == QLatin1String("chi")) return n_language = kLanguageChinese;
        // 001 is not consulted once the field is long enough: with "eng" here n_language keeps the
        // value it came in with.
        return kLanguageUndecided;
    }
    const QChar mark = UnionLanguageMark(record, QStringLiteral("cnmarc"));
    // There is no final else: any other mark, "?" included, leaves n_language as it was.
    if (mark.isNull()) n_language = kLanguageChinese;
    else if (mark == QLatin1Char('3')) n_language = kLanguageJapanese;
    else if (mark == QLatin1Char('1')) n_language = kLanguageChinese;
    return kLanguageUndecided;
}

int DetectUsmarcLanguage(const colfield& record, int& n_language) {
    const QString f008 = FirstNonBlankContent(record, QStringLiteral("008"));
    if (f008.size() >= 38) {
        const QString code = f008.mid(35, 3).toLower();
        for (const char* russian : {"rus", "ukr", "bel", "bul", "scc"})
            if (code == QLatin1String(russian)) return n_language = kLanguageRussian;
        // Reached only with a long enough 008 whose language is not in the list. A record with
        // "eng" there and 040 $b "rus" is therefore Russian.
        const QString b040 = First040b(record);
        if (!b040.isEmpty())
            return n_language = b040 == QLatin1String("rus") ? kLanguageRussian : kLanguageWestern;
    }
    // Reached when 008 is too short or 040 gave no text; whatever is set from here on is answered
    // as undecided.
    const QChar mark = UnionLanguageMark(record, QStringLiteral("usmarc"));
    if (mark.isNull()) n_language = kLanguageWestern;
    else if (mark == QLatin1Char('4')) n_language = kLanguageRussian;
    else if (mark == QLatin1Char('2')) n_language = kLanguageWestern;
    return kLanguageUndecided;
}
