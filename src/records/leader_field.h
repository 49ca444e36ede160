#pragma once
// The leader pseudo-field "000": the leader positions a record keeps as the
// field's content, in this order: /05-09 and /17-18 in every format (seven
// characters), and in a MARC 21 ("usmarc") record /19 after them as the
// eighth character (the multipart resource record level of a bibliographic
// record: blank, "a", "b" or "c"; undefined, blank, in the other MARC 21
// formats, and kept as the file has it).  CNMARC leaves /19 undefined: its
// records keep the seven.  The writer computes every other position (record
// length, "22", base address, "45", /22-23).
//
// Many callers read leader/06 as the second character and /07 as the third;
// the first seven characters mean the same in every format.  A content
// shorter than the kept length stands for blanks in the positions it does
// not reach (a MARC 21 record stored or built with seven characters has a
// blank /19); characters past the kept length are never written.
#include <QString>

// The positions every format keeps: /05-09 and /17-18.
constexpr qsizetype kKeptLeaderLength = 7;

// Whether records of this type keep leader/19 (the eighth character of "000"):
// "usmarc" only.
bool KeepsLeader19(const QString& marctype);

// How many leader characters "000" holds in a record of this type: 8 for
// "usmarc", 7 for any other type.
qsizetype KeptLeaderLength(const QString& marctype);

// Why a typed leader longer than KeptLeaderLength(marctype) is refused: the
// rest would show in the row and never be saved.
QString LeaderTooLongMessage(const QString& marctype);

// ISO 2709 limits: a field's length has four digits in the directory, the
// record's length five in the leader.
constexpr qsizetype kIso2709MaxFieldBytes = 9999;
constexpr qsizetype kIso2709MaxRecordBytes = 99999;

// Why a record that holds nothing besides its leader is not written
// (HoldsNothingButItsLeader, records/record_model.h); each path that refuses
// one adds what it did not do ("，没有保存。").
inline const QString kIso2709NothingButLeader = QStringLiteral("记录中除记录头标外没有字段");
