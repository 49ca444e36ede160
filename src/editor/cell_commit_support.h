#pragma once
// Small helpers the editing commands share (not part of their interface).
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "platform/process_state.h"

#include <QString>

// A rule value read as a Boolean text ("True", "-1" and "1" are true).
inline bool IsTrueText(const QString& v) {
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("-1") ||
           v == QLatin1String("1");
}

// The link marker of a linked heading in this format; empty in formats
// without linked headings.
inline QString LinkMarker(const QString& marc) {
    if (marc == QLatin1String("usmarc")) return QStringLiteral("|0VSK  ");
    if (marc == QLatin1String("cnmarc")) return QStringLiteral("|3VSK  ");
    return {};
}
