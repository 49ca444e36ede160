#pragma once
// The online documentation of the field under the editor's cursor (MARC 21
// records only): the MARC 21 bibliographic format page of a field, and the
// RDA Toolkit's guidance for a field or a subfield.  The editor shows the
// address in the web page window as a documentation page.
#include <QString>

// The two sites.  SetDocumentationBases replaces them (tests); an empty text
// goes back to the public site.
//   MARC 21: the format's page names follow the base directly ("bd245.html").
//   RDA Toolkit: the site's root with the query "?encode=marc&rec=Bib".
QString MarcDocumentationBase();
QString RdaToolkitBase();
void SetDocumentationBases(const QString& marcBase, const QString& rdaBase);

// The MARC 21 page of a field node's tag: the base followed by "leader.html"
// for "000", else by the tag and ".html".
QString MarcFieldPageAddress(const QString& fieldTag);

// The RDA Toolkit address of a grid row: `rowKind` 2 (a field row) adds
// "&tag=" and the field's tag; 3 (a subfield row) adds "&tag=" and the
// parent field's tag, then "&subfld=" and the subfield's code (the node's
// tag "|c" without its bar); any other row: the base alone.
QString RdaToolkitAddress(int rowKind, const QString& nodeTag, const QString& parentTag);
