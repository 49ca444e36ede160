#include "editor/grid_edit.h"

#include <QtGlobal>

#include <utility>

namespace {

GridEditFaultHandler& Handler() {
    static GridEditFaultHandler handler;
    return handler;
}

// A text in a report: bounded, its line breaks and tabs seen.
QString Quoted(const QString& text) {
    QString shown = text.left(120);
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    shown.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    if (text.size() > 120) shown += QStringLiteral("...");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

}  // namespace

QString GridEditFault::Describe() const {
    const QString cell = QStringLiteral("row %1 col %2").arg(row).arg(col);
    if (kind == RefusedWrite)
        return QStringLiteral("a write of %1 into %2, which shows the record's %3, was refused: it is no edit of that cell")
            .arg(Quoted(text), cell, Quoted(recorded));
    return QStringLiteral("the edit of %1 left %2 in it after its editor closed (the record holds %3); it was given up")
        .arg(cell, Quoted(text), Quoted(recorded));
}

GridEditFaultHandler SetGridEditFaultHandler(GridEditFaultHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

void ReportGridEditFault(const GridEditFault& fault) {
    if (const GridEditFaultHandler& handler = Handler()) {
        handler(fault);
        return;
    }
    // The program drops the write, or the text, and goes on; its error log
    // (standard error, which scripts/run.sh keeps in brelmio.log) says what
    // was lost and where.  A refused write is a command's fault; text given
    // up is an edit's text that no command stored.
    if (fault.kind == GridEditFault::RefusedWrite)
        qCritical("record grid: %s", qPrintable(fault.Describe()));
    else
        qWarning("record grid: %s", qPrintable(fault.Describe()));
}
