/*
 * Hands out and takes back window numbers by scanning flag vectors kept in the process state, and
 * builds the captions that end in those numbers. One scan serves the three tables, which differ
 * only in what a missing table means. A taken slot stays in use until the matching free function
 * is called with its number.
 */
#include "shell/window_tables.h"

#include "platform/process_state.h"
#include "platform/resource_strings.h"

void CreateSearchWindowTable() {
    AppState().flag_querywinfree = QVector<int>{-1, 0};
}

int TakeFreeSlot(QVector<int>& flags, bool createWhenMissing) {
    if (flags.isEmpty()) {
        if (!createWhenMissing) return 0;
        flags = QVector<int>{-1, 0};
        return 1;
    }
    for (int i = 1; i < flags.size(); ++i) {
        // Freed slots are reused before the table grows: {-1, 0, 0} with slot 1 freed becomes {-1,
        // -1, 0}, and the next call returns 1. With none free, {-1, 0} becomes {-1, 0, 0} and 2 is
        // returned.
        if (flags[i] != 0) {
            flags[i] = 0;
            return i;
        }
    }
    flags.append(0);
    return int(flags.size()) - 1;
}

int GetFreeSearchWindowSlot() { return TakeFreeSlot(AppState().flag_querywinfree, false); }
int GetFreeEditorSlot() { return TakeFreeSlot(AppState().flag_bmwinfree, true); }
int GetFreeAuthorityEditorSlot() { return TakeFreeSlot(AppState().flag_gfwinfree, true); }

namespace {
void FreeSlot(QVector<int>& flags, int slot) {
    // Entries are reset, not removed, so the numbers of open windows stay valid.
    if (slot >= 0 && slot < flags.size()) flags[slot] = -1;
}
}  // namespace

void FreeSearchWindowSlot(int slot) { FreeSlot(AppState().flag_querywinfree, slot); }
void FreeEditorSlot(int slot) { FreeSlot(AppState().flag_bmwinfree, slot); }
void FreeAuthorityEditorSlot(int slot) { FreeSlot(AppState().flag_gfwinfree, slot); }

bool IsAuthorityLookupMode(const QString& winstate) {
    return winstate == QLatin1String("gf_default1") || winstate == QLatin1String("gf_default2");
}

QString SearchWindowCaption(const QString& winstate, bool localRecords, int slot) {
    const QString n = QString::number(slot);
    // The lookup mode is tested first, so it wins over localRecords when both apply.
    if (IsAuthorityLookupMode(winstate)) return QStringLiteral("规范查找窗体") + n;
    if (localRecords) return QStringLiteral("本地记录") + n;
    return ResString(3103) + n;
}

QString AuthorityEditorCaption(int templateMode, int slot) {
    return (templateMode == -1 ? QStringLiteral("规范模板窗体：") : QStringLiteral("规范编目窗体：")) +
           QString::number(slot);
}

QString EditorRecordCaption() { return QStringLiteral("编目窗体"); }
QString EditorFileCaption() { return QStringLiteral("编目窗体："); }
