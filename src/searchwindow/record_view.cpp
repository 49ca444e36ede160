/*
 * Turns one parsed record into rows of caption and content text, with column widths to suit, and
 * handles two display switches. BuildRecordView does the main work: it picks a caption section
 * with RecordViewCaptionFormat, puts the text of RecordViewHeader in the first row, then walks the
 * fields, asking the rule tree for captions when explanations are on. The explanation switch is an
 * int owned by the caller, while the holdings switch lives in the settings store and is read again
 * at each call.
 */
#include "searchwindow/record_view.h"

#include "platform/resource_strings.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"

#include <algorithm>

namespace {

const QChar kTab = QLatin1Char('\t');
const QString kTwoBlanks = QStringLiteral("  ");

// A caption's length in bytes of the system code page (GBK): an ASCII
// character takes one byte, any other character two.
int SystemCodePageLength(const QString& text) {
    int bytes = 0;
    for (QChar c : text) bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes;
}

// Between the indicators and the content with the switch off: four blanks
// after two blank indicators, three after one blank, two otherwise (also for
// control fields, which have no indicators).
QString IndicatorSeparator(const QString& indicator) {
    // The indicators and their gap together set where the content starts: "10" gives 2 + 2 = 4
    // characters, "1 " gives 2 + 3 = 5, and two blanks give 2 + 4 = 6.
    const qsizetype blanks = indicator.count(QLatin1Char(' '));
    if (indicator == kTwoBlanks) return QStringLiteral("    ");
    if (blanks == 1) return QStringLiteral("   ");
    return kTwoBlanks;
}

}  // namespace

QString RecordViewHeader(const RecordViewSource& source) {
    const QString host = ResString(3501);
    const QString database = ResString(3502);
    switch (source.kind) {
    case RecordViewKind::Local:
        return QString(kTab);
    case RecordViewKind::Authority:
        return host + kTab + source.hostAddress + kTab + kTab + kTab + database + kTab + source.authdb;
    case RecordViewKind::Remote:
        break;
    }
    QString header = host + kTab + source.hostAddress + kTab + database + kTab +
                     (source.dbname.isEmpty() ? source.connectionDatabases : source.dbname);
    if (!source.dbClass.isEmpty()) header += kTab + QStringLiteral("数据级别：") + kTab + source.dbClass;
    return header;
}

QString RecordViewCaptionFormat(const QString& marctype, RecordViewKind kind) {
    // A type other than "cnmarc", an empty one included, falls back to "usmarc", so the result is
    // one of four section names.
    const QString base = marctype == QLatin1String("cnmarc") ? QStringLiteral("cnmarc") : QStringLiteral("usmarc");
    return kind == RecordViewKind::Authority ? QStringLiteral("gf") + base : base;
}

RecordView BuildRecordView(const colfield& record, const QString& marctype, const RecordViewSource& source,
                           int flag_explain) {
    RecordView view;
    const bool explain = flag_explain != 0;
    const QString format = RecordViewCaptionFormat(marctype, source.kind);
    const int captionFactor = marctype == QLatin1String("cnmarc") ? 12 : 6;
    int captionWidth = 0;
    int contentWidth = 0;

    view.lines.reserve(record.count() + 2);
    view.lines.append({QString(), RecordViewHeader(source)});
    // Items of a colfield count from 1, so the loop runs up to and including count().
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        QString caption;
        QString content;
        if (explain) {
            const QString rule = GetRuleValue(format, f.id, QStringLiteral("caption"));
            if (!rule.isEmpty()) {
                const int bytes = SystemCodePageLength(rule);
                // The longer the caption, the fewer tabs follow it: three Chinese characters make
                // 6 bytes and get two tabs, five make 10 and get one, eight make 16 and get none.
                caption = rule + (bytes <= 7 ? QStringLiteral("\t\t") : bytes <= 14 ? QStringLiteral("\t") : QString());
                content = (f.indicator.isEmpty() ? kTwoBlanks : f.indicator) + kTwoBlanks + f.content;
            } else {
                // A field without a caption in the rule tree still gets a row, headed by its bare
                // tag.
                caption = f.id + QStringLiteral("\t\t");
                content = f.indicator + kTwoBlanks + f.content;
            }
        } else {
            caption = f.id + kTwoBlanks;
            content = f.indicator + IndicatorSeparator(f.indicator) + f.content;
        }
        // A long field continues on rows of its own, 2040 characters each.
        view.lines.append({caption, content.left(kRecordViewPiece)});
        // The first piece is already in the list, so this starts at the second: 5000 characters
        // give rows of 2040, 2040 and 920, and exactly 2040 give no further row.
        for (qsizetype at = kRecordViewPiece; at < content.size(); at += kRecordViewPiece)
            view.lines.append({kTwoBlanks, content.mid(at, kRecordViewPiece)});

        captionWidth = std::max(captionWidth, captionFactor * static_cast<int>(caption.size()));
        contentWidth = std::max(contentWidth, 6 * static_cast<int>(content.size()));
    }
    view.lines.append({QString(), QString()});
    // The width gathered in the loop counts only with explanations on; bare tags take the fixed
    // 30.
    view.captionWidth = explain ? captionWidth : 30;
    view.contentWidth = contentWidth;
    return view;
}

QString ToggleFieldExplanation(int& flag_explain) {
    // Any non-zero value counts as on, as in BuildRecordView, but switching on stores -1.
    if (flag_explain != 0) {
        flag_explain = 0;
        return QStringLiteral("取消字段解释");
    }
    flag_explain = -1;
    return QStringLiteral("打开字段解释");
}

namespace {
const QString kTreat920 = QStringLiteral("treat920");
const QString kDel920 = QStringLiteral("del920");
}  // namespace

bool ToggleHoldingsSwitch() {
    // Only the exact text "True" counts as set; any other value is treated as off and becomes
    // "True". The result is the opposite of the stored setting, so it agrees with what
    // HoldingsSwitchChecked reads afterwards.
    if (GetSetting(kAppMy, kTreat920, kDel920) == QLatin1String("True")) {
        SaveSetting(kAppMy, kTreat920, kDel920, QStringLiteral("false"));
        return true;
    }
    SaveSetting(kAppMy, kTreat920, kDel920, QStringLiteral("True"));
    return false;
}

bool HoldingsSwitchChecked() { return GetSetting(kAppMy, kTreat920, kDel920) != QLatin1String("True"); }
