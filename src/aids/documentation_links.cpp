/*
 * Builds the addresses of MARC and RDA help pages by joining text. Each address starts from a base
 * function that prefers the replacement base and falls back to the public site when that is empty,
 * so a changed base takes effect with the next address built.
 */
#include "aids/documentation_links.h"

namespace {

// The public sites, over https (both answer plain http by a redirect only).
const QString kMarcSite = QStringLiteral("https://www.loc.gov/marc/bibliographic/bd");
const QString kRdaSite = QStringLiteral("https://access.rdatoolkit.org/");

// The function-local static is constructed on first use, and the returned reference serves both
// reading and assigning.
QString& MarcOverride() {
    static QString base;
    return base;
}
QString& RdaOverride() {
    static QString base;
    return base;
}

}  // namespace

QString MarcDocumentationBase() { return MarcOverride().isEmpty() ? kMarcSite : MarcOverride(); }
QString RdaToolkitBase() { return RdaOverride().isEmpty() ? kRdaSite : RdaOverride(); }

void SetDocumentationBases(const QString& marcBase, const QString& rdaBase) {
    MarcOverride() = marcBase;
    RdaOverride() = rdaBase;
}

QString MarcFieldPageAddress(const QString& fieldTag) {
    if (fieldTag == QLatin1String("000")) return MarcDocumentationBase() + QStringLiteral("leader.html");
    return MarcDocumentationBase() + fieldTag + QStringLiteral(".html");
}

QString RdaToolkitAddress(int rowKind, const QString& nodeTag, const QString& parentTag) {
    QString url = RdaToolkitBase() + QStringLiteral("?encode=marc&rec=Bib");
    if (rowKind == 2) {
        url += QStringLiteral("&tag=") + nodeTag;
    } else if (rowKind == 3) {
        // The bar is dropped from the node's tag: "|c" under "245" gives "&tag=245&subfld=c".
        url += QStringLiteral("&tag=") + parentTag + QStringLiteral("&subfld=") + nodeTag.mid(1, 1);
    }
    return url;
}
