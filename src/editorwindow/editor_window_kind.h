#pragma once
// What the editor window derives about its record: the MARC format, the
// cataloguing language, the material type and the subtype, from a handed-
// over record or from the name of a template or record file; the code words
// built from them; the caption suffix; and whether the window's record came
// from the union catalogue (which makes the window the overwrite target).
#include <QString>

#include <functional>

struct EditorFormVariables;

// `DetectRecordKind`.  `handedOver`: the window holds a record handed over
// by its opener, of type `openMarcType` ("usmarc", "usmarc-rus" for a USMARC
// record catalogued in Russian, "cnmarc", anything else); the language then
// comes from the union control number in the second field or from the
// record's coded data, and material and subtype stay.  Otherwise `file`
// names a template or record file whose name (after the last "/" or "\")
// gives the format (extension letter, in the program's own record-file
// names only: IsOwnRecordFileName), language (characters 1-2), material
// (3-4) and subtype (5); an empty name changes nothing.  When the name says
// no format and `askFormat` is given, the format is the one it answers
// ("usmarc" or "cnmarc"), and the language follows it as for any name
// without one.
void DetectRecordKind(EditorFormVariables& st, bool handedOver, const QString& openMarcType, const QString& file,
                      const std::function<QString()>& askFormat = {});

// The question import asks of a record file whose format is not known:
// "是否是usmarc记录？", Yes "usmarc", No "cnmarc".
QString AskRecordFileFormat();

// "BK", "SE", "MU", "MP", "VM", "CF", "RDABK", "RDASE", "IS"; "BK" otherwise.
QString GetMaterialCode(int n_material);
// "cn", "us", "jp", "ru" for n_language 0..3, otherwise by the format; sets
// n_marcformat to the format of that language.
QString GetLanguageCode(EditorFormVariables& st);
// "usmarc", "cnmarc"; empty for any other index.
QString GetMarcFormatName(int n_marcformat);

// The caption with the kind suffix " " + material code + "-" + format.  The
// caption carries one suffix, before the slot number: a later suffix takes
// the place of the earlier one.
QString CaptionWithKind(const QString& caption, const QString& suffix);

// The material type from the leader and, for a template or file
// (`flag_haverecord` 0), the language from the record's content: the part of
// `AfterRecordLoaded` that reads the record.
void DeriveMaterialAndLanguage(EditorFormVariables& st);

// True when the record came from the union-catalogue upload host: the
// host's url (settings of "defaulthost1" and "hosts\<name>") equals
// `sourceHost` and `sourceDb` is one of the host's four database names that
// is not empty.
bool IsUnionCatalogueRecord(const QString& sourceHost, const QString& sourceDb);
