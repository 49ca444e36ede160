#pragma once
// The editor window's two codes about its record: the material type
// (`n_material`, from leader/06 and /07) and the cataloguing language
// (`n_language`, from the coded data or the union control number in 001).
#include <QString>

class colfield;

// n_material values.
enum MaterialType : int {
    kMaterialBook = 0,
    kMaterialSerial = 1,
    kMaterialMusic = 2,
    kMaterialMap = 3,
    kMaterialVisual = 4,
    kMaterialComputerFile = 5,
    kMaterialIntegrating = 11,
};

// n_language values; detectors answer kLanguageUndecided when only the
// control number (or nothing) decided.
enum CatalogueLanguage : int {
    kLanguageChinese = 0,
    kLanguageWestern = 1,
    kLanguageJapanese = 2,
    kLanguageRussian = 3,
    kLanguageUndecided = 4,
};

// Sets n_material from leader/06 (`type`), leader/07 (`level`) and the
// format `marc` ("cnmarc" and "usmarc" compared exactly):
// a+s serial, a+i integrating, other a book; m computer file; e, f map;
// c, d, j music; g, k visual; l computer file in CNMARC, else book; i visual
// in USMARC, else book; anything else book.
void SetMaterialType(const QString& type, const QString& level, const QString& marc, int& n_material);

// CNMARC: 100 $a/22-24 (the first 100 with non-blank data, its first
// subfield, read when 25 characters or longer, lower-cased): "jpn" 2, "chi" 0,
// anything else leaves n_language and answers 4.  A shorter 100 $a: the
// first 001 decides ("VSK ", "VSKB", "VSKS" with character 6 "3" Japanese,
// "1" Chinese, other unchanged; no such prefix Chinese) and the answer is 4.
int DetectCnmarcLanguage(const colfield& record, int& n_language);

// USMARC: 008/35-37 (the first 008 with non-blank data, read when 38
// characters or longer, lower-cased) "rus", "ukr", "bel", "bul" or "scc":
// Russian, 3.  Else, with that 008, the first 040 with a non-blank $b: its
// first $b trimmed, exactly "rus" Russian (3), any other Western (1).
// Otherwise the first 001 decides ("VSK ", "VSKB", "VSKS" with character 6
// "4" Russian, "2" Western, other unchanged; no such prefix Western) and the
// answer is 4.
int DetectUsmarcLanguage(const colfield& record, int& n_language);
