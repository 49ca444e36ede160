#pragma once
// Plain reads of a record's fields and subfields that the submission steps
// share.  Tags and subfield codes compare exactly ("|a": bar and letter
// case count); positions are 1-based; nothing found gives 0 or "".
#include <QString>

class colfield;
class field;

// Position of the first field tagged `tag`, or 0.
int FirstFieldIndex(const colfield& record, const QString& tag);
// The first field tagged `tag`, or nullptr.
const field* FirstField(const colfield& record, const QString& tag);
field* FirstField(colfield& record, const QString& tag);
// Position of the last field tagged `tag`, or 0.
int LastFieldIndex(const colfield& record, const QString& tag);

// The data of the first subfield coded `code`, of the first one whose data
// is not empty, or of the last one; "" when there is none.
QString FirstSubfieldData(const field& f, const QString& code);
QString FirstNonEmptySubfieldData(const field& f, const QString& code);
QString LastSubfieldData(const field& f, const QString& code);

// The whole display content of the first field tagged `tag`, or "".
QString FirstFieldContent(const colfield& record, const QString& tag);

// True when the tag's first character is `digit`.
bool TagStartsWith(const QString& tag, char digit);
