/*
 * Works out a record's format, language, material and subtype and turns them into code words and
 * the window caption. DetectRecordKind runs on what the opener supplied, either a handed-over
 * record or a file name, and writes its result into the shared EditorFormVariables.
 * DeriveMaterialAndLanguage later refines that state from the record itself, so it needs
 * Ms_marcstring and the record to be in place. The code-word functions read the same numbers, and
 * GetLanguageCode also writes one back. IsUnionCatalogueRecord stands apart and compares the
 * record's source with the settings.
 */
#include "editorwindow/editor_window_kind.h"

#include "aids/material_language.h"
#include "editorwindow/editor_form_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_file_charset.h"

#include <QRegularExpression>

namespace {

const QString kAppRegistry = QStringLiteral("d3950urodir");

// The union-catalogue control-number prefix of a field's content.
bool HasUnionPrefix(const QString& content) {
    // The blank in "VSK " is part of the match: "VSK" alone or followed by another letter than B
    // or S does not count.
    return content.startsWith(QStringLiteral("VSK ")) || content.startsWith(QStringLiteral("VSKB")) ||
           content.startsWith(QStringLiteral("VSKS"));
}

// Sets only the format and the language; Ms_marcstring is left for the caller to have set.
void DetectHandedOver(EditorFormVariables& st, const QString& type) {
    const colfield& rec = st.Mcolfield_allRecord;
    if (type == QStringLiteral("usmarc-rus")) {
        // A USMARC record of the Russian database: its language is known.
        st.n_marcformat = 0;
        st.n_language = kLanguageRussian;
        return;
    }
    if (type == QStringLiteral("usmarc") || type == QStringLiteral("cnmarc")) {
        const bool us = type == QStringLiteral("usmarc");
        st.n_marcformat = us ? 0 : 1;
        // Items count from 1, so this guards the Item(2) below; a shorter record gets the format's
        // default language.
        if (rec.count() < 2) {
            st.n_language = us ? kLanguageWestern : kLanguageChinese;
            return;
        }
        const field& second = rec.Item(2);
        if (HasUnionPrefix(second.content)) {
            // With a union prefix the control number alone decides and the coded data is not read.
            // In a 001 field "VSK 04..." has '4' as its sixth character, so a usmarc record is
            // Russian; "VSK 03..." makes a cnmarc record Japanese. A number too short gives a null
            // character, which matches neither and leaves the default.
            const bool is001 = second.id == QStringLiteral("001");
            const QChar sixth = second.content.size() >= 6 ? second.content.at(5) : QChar();
            if (us) st.n_language = is001 && sixth == u'4' ? kLanguageRussian : kLanguageWestern;
            else st.n_language = is001 && sixth == u'3' ? kLanguageJapanese : kLanguageChinese;
            return;
        }
        if (us) DetectUsmarcLanguage(rec, st.n_language);
        else DetectCnmarcLanguage(rec, st.n_language);
        return;
    }
    // Any other type word, an empty one included, is treated as a Chinese CNMARC record.
    st.n_marcformat = 1;
    st.n_language = kLanguageChinese;
}

}  // namespace

void DetectRecordKind(EditorFormVariables& st, bool handedOver, const QString& openMarcType, const QString& file,
                      const std::function<QString()>& askFormat) {
    if (handedOver) {
        DetectHandedOver(st, openMarcType);
        return;
    }
    if (file.isEmpty()) return;
    QString name = file;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    name = name.toLower();

    // The extension letter: the first of the name's last three characters,
    // in the program's own record-file names only (".mrc", ".dat" and ".iso"
    // say nothing of the format).
    if (name.size() >= 3) {
        // A null letter matches no branch, so a foreign file name falls through to `askFormat`.
        // Without that function the format and Ms_marcstring keep their earlier values.
        const QChar ext = IsOwnRecordFileName(name) ? name.at(name.size() - 3) : QChar();
        if (ext == u'u') {
            st.n_marcformat = 0;
            st.Ms_marcstring = QStringLiteral("usmarc");
        } else if (ext == u'c') {
            st.n_marcformat = 1;
            st.Ms_marcstring = QStringLiteral("cnmarc");
        } else if (ext == u'm') {
            st.n_marcformat = 2;
            st.Ms_marcstring = QStringLiteral("mckmarc");
        } else if (askFormat) {
            // Any answer but "usmarc", even an empty one, means cnmarc.
            const bool us = askFormat() == QLatin1String("usmarc");
            st.n_marcformat = us ? 0 : 1;
            st.Ms_marcstring = us ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
        }
    }
    // Must follow the format step, because a name without a language code takes its language from
    // Ms_marcstring.
    const QString lang = name.mid(0, 2);
    if (lang == QStringLiteral("cn")) st.n_language = 0;
    else if (lang == QStringLiteral("us")) st.n_language = 1;
    else if (lang == QStringLiteral("jp")) st.n_language = 2;
    else if (lang == QStringLiteral("ru")) st.n_language = 3;
    else st.n_language = st.Ms_marcstring == QStringLiteral("cnmarc") ? 0 : 1;

    // The position in this list is the n_material value that GetMaterialCode translates, so the
    // order must not change.
    static const QStringList materials = {QStringLiteral("bk"), QStringLiteral("se"), QStringLiteral("mu"),
                                          QStringLiteral("mp"), QStringLiteral("vm"), QStringLiteral("cf")};
    // An unknown code gives -1, raised to 0 (BK). A name starting "jpse2" gives language 2,
    // material 1 and subtype 2.
    st.n_material = std::max<int>(0, static_cast<int>(materials.indexOf(name.mid(2, 2))));
    const QChar sub = name.size() > 4 ? name.at(4) : QChar();
    st.n_subm = sub >= u'0' && sub <= u'9' ? sub.unicode() - u'0' : 0;
}

QString AskRecordFileFormat() {
    return MsgBox(QStringLiteral("是否是usmarc记录？"), vbYesNo) == vbYes ? QStringLiteral("usmarc")
                                                                         : QStringLiteral("cnmarc");
}

// Numbers 6 to 8 have no code of their own and give "BK".
QString GetMaterialCode(int n_material) {
    switch (n_material) {
    case 1: return QStringLiteral("SE");
    case 2: return QStringLiteral("MU");
    case 3: return QStringLiteral("MP");
    case 4: return QStringLiteral("VM");
    case 5: return QStringLiteral("CF");
    case 9: return QStringLiteral("RDABK");
    case 10: return QStringLiteral("RDASE");
    case 11: return QStringLiteral("IS");
    default: return QStringLiteral("BK");
    }
}

// The old format matters only when n_language is outside 0..3, and it is then overwritten too;
// read it beforehand if it is still needed.
QString GetLanguageCode(EditorFormVariables& st) {
    QString code;
    switch (st.n_language) {
    case 0: code = QStringLiteral("cn"); break;
    case 1: code = QStringLiteral("us"); break;
    case 2: code = QStringLiteral("jp"); break;
    case 3: code = QStringLiteral("ru"); break;
    default: code = st.n_marcformat == 1 ? QStringLiteral("cn") : QStringLiteral("us"); break;
    }
    st.n_marcformat = code == QStringLiteral("cn") || code == QStringLiteral("jp") ? 1 : 0;
    return code;
}

QString GetMarcFormatName(int n_marcformat) {
    if (n_marcformat == 0) return QStringLiteral("usmarc");
    if (n_marcformat == 1) return QStringLiteral("cnmarc");
    return {};
}

QString CaptionWithKind(const QString& caption, const QString& suffix) {
    // An earlier suffix, possibly followed by the slot number.
    static const QRegularExpression kind(
        QStringLiteral(" (BK|SE|MU|MP|VM|CF|RDABK|RDASE|IS)-(usmarc|cnmarc|mckmarc)?(?=\\d*$)"));
    // The format word is optional because GetMarcFormatName can return an empty one. The lookahead
    // leaves the slot number out of the match: "Edit BK-usmarc2" with " SE-cnmarc" becomes "Edit
    // SE-cnmarc2".
    QRegularExpressionMatch m = kind.match(caption);
    if (m.hasMatch()) return caption.left(m.capturedStart()) + suffix + caption.mid(m.capturedEnd());
    // No suffix yet: it goes before a slot number at the end.
    qsizetype end = caption.size();
    while (end > 0 && caption.at(end - 1).isDigit()) --end;
    return caption.left(end) + suffix + caption.mid(end);
}

void DeriveMaterialAndLanguage(EditorFormVariables& st) {
    const colfield& rec = st.Mcolfield_allRecord;
    QString leader;
    for (int i = 1; i <= rec.count(); ++i) {
        if (rec.Item(i).id == QStringLiteral("000")) {
            leader = rec.Item(i).content;
            break;
        }
    }
    // Without a 000 field the leader is empty, and SetMaterialType gets two empty strings.
    SetMaterialType(leader.mid(1, 1), leader.mid(2, 1), st.Ms_marcstring, st.n_material);
    // For other flag values the language already found is kept.
    if (st.flag_haverecord == 0) {
        if (st.Ms_marcstring == QStringLiteral("cnmarc")) DetectCnmarcLanguage(rec, st.n_language);
        else DetectUsmarcLanguage(rec, st.n_language);
    }
}

bool IsUnionCatalogueRecord(const QString& sourceHost, const QString& sourceDb) {
    const QString host = GetSetting(kAppRegistry, QStringLiteral("defaulthost1"), QStringLiteral("hostname"));
    // The first setting holds only a host name, which selects the key where the url is stored.
    const QString url = GetSetting(kAppRegistry, QStringLiteral("hosts\\") + host, QStringLiteral("url"));
    if (url != sourceHost) return false;
    for (const char* db : {"cndatabase", "usdatabase", "rudatabase", "jpdatabase"}) {
        const QString name = GetSetting(kAppRegistry, QStringLiteral("defaulthost1\\") + QLatin1String(db),
                                        QStringLiteral("databasename"));
        // Skipping empty names keeps an unset database from matching a record with an empty
        // `sourceDb`.
        if (!name.isEmpty() && name == sourceDb) return true;
    }
    return false;
}
