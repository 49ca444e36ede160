/*
 * Turns what a save dialog returns into a path, an ending and a character set. The filter text is
 * cut into endings, and the typed name is compared with them before the chosen filter is
 * consulted, so a recognised ending in the name outweighs the filter. ChooseFileToAppendTo wraps
 * this in a loop that runs until a path is accepted or the dialog gives no name.
 */
#include "records/file_type_choice.h"

#include "platform/user_prompts.h"
#include "records/record_file_writer.h"

#include <QFileInfo>

#include <QRegularExpression>

#include <algorithm>

namespace {

// The first ending of one filter, or empty.
QString EndingOf(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^\\s;*()]+)"));
    // Starting at the last parenthesis skips one inside the label: "Unicode(UTF-8) Text (*.opf)"
    // gives ".opf".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QRegularExpressionMatch m = pattern.match(filter, open < 0 ? 0 : open);
    if (!m.hasMatch() || m.captured(1) == QLatin1String(".*")) return {};
    return m.captured(1);
}

}  // namespace

QStringList FileTypeEndings(const QString& filters) {
    QStringList endings;
    for (const QString& f : filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QString ending = EndingOf(f);
        if (!ending.isEmpty()) endings << ending;
    }
    return endings;
}

FileTypeChoice ChooseFileType(const QString& typed, const QString& filters, const QString& chosenFilter) {
    FileTypeChoice out;
    if (typed.isEmpty()) return out;
    const QStringList endings = FileTypeEndings(filters);
    if (endings.isEmpty()) {
        out.path = typed;
        out.charset = RecordFileCharset(typed);
        return out;
    }
    // The longest ending first: ".usl.txt" before a ".txt" of another type.
    QStringList byLength = endings;
    // Stable, so endings of equal length keep the order in which the dialog offers them.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // The file's own name, after its folder: the ending alone is no name.
    const qsizetype folderEnd = std::max(typed.lastIndexOf(QLatin1Char('/')), typed.lastIndexOf(QLatin1Char('\\')));
    // Without a separator folderEnd is -1 and this is the whole length. For "out/.opf" it is 4, no
    // more than the ending's own 4, so that text counts as a name still lacking its ending.
    const qsizetype nameSize = typed.size() - 1 - folderEnd;
    for (const QString& e : byLength) {
        if (nameSize > e.size() && typed.endsWith(e, Qt::CaseInsensitive)) {
            out.path = typed;
            out.ending = e;
            out.charset = RecordFileCharset(e);
            return out;
        }
    }
    // An unknown or empty filter yields an ending that is not in the list, and the first offered
    // one steps in.
    const QString chosen = EndingOf(chosenFilter);
    out.ending = endings.contains(chosen) ? chosen : endings.first();
    out.path = typed + out.ending;
    out.charset = RecordFileCharset(out.ending);
    return out;
}

std::optional<FileTypeChoice> ChooseFileToAppendTo(UserPrompts& prompts, const QString& title, const QString& filters,
                                                   const QString& folder) {
    for (;;) {
        QString chosenFilter;
        const auto typed = prompts.SaveFileName(title, filters, folder, &chosenFilter);
        if (!typed || typed->isEmpty()) return std::nullopt;
        const FileTypeChoice choice = ChooseFileType(*typed, filters, chosenFilter);
        // The completed path is tested, not the typed one, since the added ending may name a
        // different file. Any answer but Yes asks again, starting from the same folder.
        if (QFileInfo::exists(choice.path) ||
            prompts.MsgBox(choice.path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？"), vbYesNo + vbExclamation,
                           title) == vbYes)
            return choice;
    }
}
