/*
 * Keeps the edited leader characters in one string indexed by option position, and pairs every
 * position with a list of "code<=>meaning" entries that depends on the MARC format. Text reads a
 * position, TickedEntry finds the entry whose code equals that character, and Choose writes the
 * code of a picked entry back. EntryCode is the one conversion from list notation to stored
 * character, so reading and writing agree that "#" is a blank. Positions, Captions and Entries
 * must stay in step, because caption k belongs to list k.
 */
#include "aids/leader_editor.h"

namespace {

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

LeaderEditor::LeaderEditor(const QString& value, const QString& marc) : m_value(value), m_marc(marc) {
    if (m_value.isEmpty()) {
        // The index is the option, not the leader offset: here "n", "a", "m" are /05-07, the three
        // blanks /08, /09 and /17, and the last "a" is /18.
        if (marc == QLatin1String("usmarc")) m_value = QStringLiteral("nam   a");
        else if (marc == QLatin1String("usmarc-rus")) m_value = QStringLiteral("nam  4i");
        else m_value = QStringLiteral("nam    ");
    }
    if (m_value.size() < kPositions) m_value = m_value.leftJustified(kPositions, QLatin1Char(' '));
}

namespace {

// MARC 21: its bibliographic records define leader/19.
bool IsMarc21(const QString& marc) {
    return marc == QLatin1String("usmarc") || marc == QLatin1String("usmarc-rus");
}

}  // namespace

int LeaderEditor::Positions() const { return IsMarc21(m_marc) ? kPositions + 1 : kPositions; }

QString LeaderEditor::Text(int k) const {
    // mid() past the end gives an empty string, which equals no entry code. The blank lets
    // TickedEntry find the "#" entry of /19 when the value has only seven characters.
    if (k >= m_value.size() && k >= 0 && k < Positions()) return QStringLiteral(" ");
    return m_value.mid(k, 1);
}

QStringList LeaderEditor::Captions() const {
    const bool cn = m_marc == QLatin1String("cnmarc");
    QStringList captions{U8("记录状态(05)"),
                         U8("记录类型(06)"),
                         U8("书目级别(07)"),
                         cn ? U8("层次等级代码(08)") : U8("控制类型(08)"),
                         cn ? U8("未定义(09)") : U8("字符编码系统(09)"),
                         U8("编目等级(17)"),
                         U8("著录标准(18)")};
    // Appended last so that its index is 7, the position under which Entries holds the /19 list.
    if (IsMarc21(m_marc)) captions << U8("多部分资源记录级别(19)");
    return captions;
}

QStringList LeaderEditor::Entries(int k) const { return Entries(k, m_marc); }

QStringList LeaderEditor::Entries(int k, const QString& marc) {
    const bool cn = marc == QLatin1String("cnmarc");
    const bool rus = marc == QLatin1String("usmarc-rus");
    const char* list = "";
    switch (k) {
    case 0:
        list = cn ? "n<=>新记录,c<=>修改过的记录,p<=>曾为不完整的出版前记录"
                  : "n<=>新记录,a<=>由简编升级的记录,c<=>修改过的记录,p<=>曾为不完整的出版前记录";
        break;
    case 1:
        list = cn ? "a<=>印刷型文字资料,c<=>印刷型乐谱,d<=>手稿型乐谱,j<=>音乐录音资料,e<=>印刷型测绘制图资料,"
                    "f<=>手稿型测绘制图资料,g<=>放映和视频资料,k<=>二维图形,l<=>计算机载体,m<=>多媒体"
                  : "a<=>印刷型文字资料,c<=>印刷型乐谱,d<=>手稿型乐谱,j<=>音乐录音资料,e<=>印刷型测绘制图资料,"
                    "f<=>手稿型测绘制图资料,g<=>放映媒体,k<=>二维非放映图像,i<=>非音乐录音资料,m<=>计算机文件";
        break;
    case 2: list = cn ? "m<=>专著,s<=>连续出版物" : "m<=>专著,s<=>连续出版物,i<=>集成性资源"; break;
    case 3: list = cn ? "#<=>层次关系未定,0<=>无层次关系" : "#<=>无特定的控制类型,a<=>档案控制"; break;
    case 4: list = cn ? "#<=>未定义" : "#<=>MARC-8,a<=>UCS/Unicode"; break;
    case 5:
        list = cn    ? "#<=>完全级,1<=>完全级(未核实文献实体),3<=>简编级,4<=>采访级"
               : rus ? "1<=>完全级(未核实文献实体),4<=>核心级,7<=>简编级"
                     : "#<=>完全级,1<=>完全级(未核实文献实体),7<=>简编级,5<=>采访级";
        break;
    case 6:
        list = rus                              ? "i<=>ISBD"
               : marc == QLatin1String("usmarc") ? "a<=>AACR2,i<=>含有ISBD标识符"
                                                 : "#<=>完全采用ISBD格式";
        break;
    case 7:
        if (!IsMarc21(marc)) return {};
        list = "#<=>未规定或不适用,a<=>套,b<=>有独立题名的部分,c<=>有非独立题名的部分";
        break;
    default: return {};
    }
    // The comma separates entries, so a meaning in the lists above must not contain an ASCII
    // comma.
    return QString::fromUtf8(list).split(QLatin1Char(','));
}

QChar LeaderEditor::EntryCode(const QString& entry) {
    if (entry.isEmpty()) return QLatin1Char(' ');
    return entry[0] == QLatin1Char('#') ? QLatin1Char(' ') : entry[0];
}

// A code the list does not offer, such as /06 "i" in "cnmarc", gives -1 and stays in the value
// until Choose replaces it.
int LeaderEditor::TickedEntry(int k) const {
    const QString current = Text(k);
    const QStringList entries = Entries(k);
    for (int i = 0; i < entries.size(); ++i)
        if (QString(EntryCode(entries[i])) == current) return i;
    return -1;
}

void LeaderEditor::Choose(int k, int entry) {
    const QStringList entries = Entries(k);
    // Checked before the padding, so a refused call leaves even the length of the value unchanged.
    if (k < 0 || k >= Positions() || entry < 0 || entry >= entries.size()) return;
    // A seven-character value ends at index 6; choosing /19 (k = 7) first grows it to eight
    // characters, since the assignment below needs an existing one.
    if (m_value.size() <= k) m_value = m_value.leftJustified(k + 1, QLatin1Char(' '));
    m_value[k] = EntryCode(entries[entry]);
}
