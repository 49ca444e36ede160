/*
 * Runs the linked lists of a template choice and turns the result into a template file name. Load
 * fills the lists from label texts; choosing a language refills the materials, and choosing a
 * material refills the subtypes. Entries are recognised by comparing their text with the label
 * table, so the labels must stay the same between Load and Ok. Trans_lan, trans_material,
 * trans_subm and operateflag carry the caller's wishes into Load in submission mode. Ok or Cancel
 * then overwrites the first three along with trans_code and clears operateflag, and
 * BuildTemplateName reads the outcome.
 */
#include "editorwindow/template_chooser.h"

#include "editor/field_rules.h"
#include "editorwindow/editor_window_kind.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"

namespace {

// Label table entries the chooser uses.
enum Label : int {
    // The values are positions in the label table and, with 2100 added, resource string ids, so
    // they cannot be renumbered freely.
    kLabMaterialCaption = 12,
    kLabBK = 13,
    kLabSE = 14,
    kLabMU = 15,
    kLabMP = 16,
    kLabSubtypeCaption = 20,
    kLabPrintedBook = 21,
    kLabPrintedSerial = 23,
    kLabOnlineSerial = 24,
    kLabPrintedYearbook = 25,
    kLabOnlineYearbook = 26,
    kLabPrintedMusic = 27,
    kLabPrintedAtlas = 30,
    kLabLanguageCaption = 56,
    kLabChinese = 57,
    kLabWestern = 58,
    kLabJapanese = 59,
    kLabCharsetCaption = 60,
    kLabUcs2 = 62,
    kLabDatabaseCaption = 67,
    kLabChineseDb = 68,
    kLabWesternDb = 69,
    kLabJapaneseDb = 70,
    kLabRussian = 71,
    kLabRussianDb = 72,
    kLabRdaBK = 73,
    kLabRdaSE = 74,
    kLabIS = 75,
};

// This entry has no label number; the list and Ok both take its text from here, so that they
// match.
QString CustomTemplateText() { return QStringLiteral("自定义模板"); }

// The subtype of an integrating resource: its material text up to "(".
QString IntegratingSubtype() {
    // A label without "(" is used whole.
    const QString is = EditorLabel(kLabIS);
    const int paren = is.indexOf(QLatin1Char('('));
    return paren < 0 ? is : is.left(paren);
}

// Both the plain names and the database names count, because Load lists one set or the other
// depending on the mode.
bool IsJapaneseOrRussian(const QString& language) {
    return language == EditorLabel(kLabJapanese) || language == EditorLabel(kLabRussian) ||
           language == EditorLabel(kLabJapaneseDb) || language == EditorLabel(kLabRussianDb);
}

}  // namespace

// A non-empty entry of the label table wins; otherwise the resource string is used, so label 13
// falls back to string 2113. An index outside the table also goes to the resource string.
QString EditorLabel(int i) {
    const QStringList& t = AppState().str_label;
    if (i >= 0 && i < t.size() && !t[i].isEmpty()) return t[i];
    return ResString(2100 + i);
}

// One instance, built at the first call, serves all callers, so its choices last from one use to
// the next until Load, Ok or Cancel changes them.
TemplateChooser& SharedTemplateChooser() {
    static TemplateChooser chooser;
    return chooser;
}

// All four fields must hold what Cancel writes; a single one that differs means the choice was not
// cancelled.
bool TemplateChooser::IsCancelled() const {
    return Trans_lan == kChooserLanguageCancelled && trans_material == kChooserCancelled && trans_subm == -1 &&
           trans_code.isEmpty();
}

void TemplateChooser::Load() {
    // The click handlers return early when the choice equals the remembered one. Without this
    // reset, a second Load with the same language would leave the new material and subtype lists
    // empty.
    m_language.clear();
    m_material.clear();
    languages = {};
    materials = {};
    subtypes = {};
    charsets = {};
    materialCaption = EditorLabel(kLabMaterialCaption);
    subtypeCaption = EditorLabel(kLabSubtypeCaption);
    charsetCaption = EditorLabel(kLabCharsetCaption);
    cancelVisible = operateflag != QLatin1String("chg");
    // The character-set list is never shown: templates named by the chooser
    // are UCS-2.
    charsets.visible = false;

    if (!IsSubmissionMode()) {
        languageCaption = EditorLabel(kLabLanguageCaption);
        languages.items = {EditorLabel(kLabChinese), EditorLabel(kLabWestern), EditorLabel(kLabJapanese),
                           EditorLabel(kLabRussian)};
        charsets.items = {EditorLabel(kLabUcs2)};
        charsets.current = 0;
        // This also fills the materials and subtypes, through LanguageClicked and MaterialClicked.
        SelectLanguage(0);
        return;
    }

    languageCaption = EditorLabel(kLabDatabaseCaption);
    const QString cn = EditorLabel(kLabChineseDb), us = EditorLabel(kLabWesternDb), jp = EditorLabel(kLabJapaneseDb),
                  ru = EditorLabel(kLabRussianDb);
    // A target database offers only the databases of its own MARC format;
    // an unknown language offers all four with none chosen, and the
    // material and subtype lists fill once the cataloguer picks one.
    QString chosen;
    switch (Trans_lan) {
    // Codes 0 and 2 share one list and 1 and 3 the other, the same pairing that
    // TemplateLanguageCode gives formats 1 and 0.
    case 0: languages.items = {cn, jp}; chosen = cn; break;
    case 1: languages.items = {us, ru}; chosen = us; break;
    case 2: languages.items = {cn, jp}; chosen = jp; break;
    case 3: languages.items = {us, ru}; chosen = ru; break;
    default: languages.items = {cn, us, jp, ru}; break;
    }
    SelectLanguageText(chosen);

    QString material;
    switch (trans_material) {
    case kChooserSerial: material = EditorLabel(kLabSE); break;
    case kChooserMusic: material = EditorLabel(kLabMU); break;
    case kChooserMap: material = EditorLabel(kLabMP); break;
    case kChooserIntegrating: material = EditorLabel(kLabIS); break;
    default: material = EditorLabel(kLabBK); break;
    }
    // Selecting the language has already put a material in place; this replaces it with the wanted
    // one, or with the first entry if the list lacks it. Both this and the subtype step need
    // filled lists, so they come after the language.
    if (!SelectMaterialText(material) && !materials.items.isEmpty()) SelectMaterial(0);
    if (!subtypes.items.isEmpty())
        SelectSubtype(trans_subm >= 0 && trans_subm < subtypes.items.size() ? trans_subm : 0);

    // The first three characters are skipped and the next three are switches for language,
    // material and character set. "abc10" enables the languages and disables the materials, and
    // the missing third switch disables the character sets.
    const QString flags = operateflag.mid(3);
    languages.enabled = flags.mid(0, 1) == QLatin1String("1");
    materials.enabled = flags.mid(1, 1) == QLatin1String("1");
    charsets.enabled = flags.mid(2, 1) == QLatin1String("1");
    subtypes.enabled = true;
}

// An index out of range changes nothing. A valid one is stored before the handler runs, because
// the handler reads the current text from the list.
void TemplateChooser::SelectLanguage(int index) {
    if (index < 0 || index >= languages.items.size()) return;
    languages.current = index;
    LanguageClicked();
}

void TemplateChooser::SelectMaterial(int index) {
    if (index < 0 || index >= materials.items.size()) return;
    materials.current = index;
    MaterialClicked();
}

void TemplateChooser::SelectSubtype(int index) {
    if (index < 0 || index >= subtypes.items.size()) return;
    subtypes.current = index;
}

void TemplateChooser::SelectCharset(int index) {
    if (index < 0 || index >= charsets.items.size()) return;
    charsets.current = index;
}

// Returns false and leaves the lists as they were when no entry has this text.
bool TemplateChooser::SelectLanguageText(const QString& text) {
    const int i = languages.indexOf(text);
    if (i < 0) return false;
    SelectLanguage(i);
    return true;
}

bool TemplateChooser::SelectMaterialText(const QString& text) {
    const int i = materials.indexOf(text);
    if (i < 0) return false;
    SelectMaterial(i);
    return true;
}

bool TemplateChooser::SelectSubtypeText(const QString& text) {
    const int i = subtypes.indexOf(text);
    if (i < 0) return false;
    SelectSubtype(i);
    return true;
}

void TemplateChooser::LanguageClicked() {
    const QString language = languages.currentText();
    if (language == m_language) return;

    const bool submission = IsSubmissionMode();
    QStringList items;
    const bool shortList = language == EditorLabel(kLabJapanese) || language == EditorLabel(kLabRussian);
    if (shortList) {
        items = {EditorLabel(kLabBK), EditorLabel(kLabSE)};
    } else {
        items = {EditorLabel(kLabBK), EditorLabel(kLabSE), EditorLabel(kLabMU), EditorLabel(kLabMP)};
        // Outside submission mode the Western list therefore has eight entries: four basic ones,
        // IS, two RDA ones and the custom template.
        if (language == EditorLabel(kLabWestern) || language.endsWith(QStringLiteral("库")))
            items << EditorLabel(kLabIS);
        if (language == EditorLabel(kLabWestern)) items << EditorLabel(kLabRdaBK) << EditorLabel(kLabRdaSE);
    }
    if (!submission) items << CustomTemplateText();
    materials.items = items;
    materials.current = -1;

    // The remembered material stays when the new list offers it (the
    // Japanese and Russian lists keep only BK and SE); otherwise BK.
    int keep = materials.indexOf(m_material);
    // Outside submission mode the short list also ends with the custom template, so the lookup
    // alone would keep that choice; this sends it back to BK.
    if (shortList && m_material != EditorLabel(kLabBK) && m_material != EditorLabel(kLabSE)) keep = -1;
    if (m_material.isEmpty() || keep < 0) {
        keep = materials.indexOf(EditorLabel(kLabBK));
        m_material = EditorLabel(kLabBK);
    }
    materials.current = keep;
    // m_language must still hold the old language here. If it were updated first, MaterialClicked
    // would see an unchanged pair whenever the material stayed and would not rebuild the subtypes
    // for the new language.
    MaterialClicked();
    m_language = language;
}

void TemplateChooser::MaterialClicked() {
    const QString language = languages.currentText();
    const QString material = materials.currentText();
    // Both must be unchanged to skip the rebuild, since the serial subtypes depend on the language
    // as well as the material.
    if (language == m_language && material == m_material) return;

    // Only the language changed: the subtype chosen so far may stay.
    const QString noted = material == m_material ? subtypes.currentText() : QString();

    QStringList items;
    int current = -1;
    if (material == EditorLabel(kLabBK) || material == EditorLabel(kLabRdaBK)) {
        items = {EditorLabel(kLabPrintedBook)};
    } else if (material == EditorLabel(kLabSE)) {
        const QString yearbook = EditorLabel(kLabPrintedYearbook);
        if (IsJapaneseOrRussian(language)) {
            items = {yearbook};
        } else {
            // The position in this list becomes trans_subm and then the digit in the template's
            // file name, so reordering the entries would select other files. For Western, 0 is the
            // printed serial, 1 the printed yearbook, 2 the online serial and 3 the online
            // yearbook.
            items = {EditorLabel(kLabPrintedSerial), yearbook};
            if (language == EditorLabel(kLabWestern) || language == EditorLabel(kLabWesternDb))
                items << EditorLabel(kLabOnlineSerial) << EditorLabel(kLabOnlineYearbook);
        }
        // Only the printed yearbook survives a change of language; it may move, for example from
        // index 1 in the Chinese list to 0 in the Japanese one. Other subtypes return to the first
        // entry.
        current = noted == yearbook ? items.indexOf(yearbook) : 0;
    } else if (material == EditorLabel(kLabMU)) {
        items = {EditorLabel(kLabPrintedMusic)};
    } else if (material == EditorLabel(kLabMP)) {
        items = {EditorLabel(kLabPrintedAtlas)};
    } else if (material == EditorLabel(kLabIS)) {
        items = {IntegratingSubtype()};
    } else if (material == EditorLabel(kLabRdaSE)) {
        items = {EditorLabel(kLabPrintedSerial), EditorLabel(kLabPrintedYearbook)};
        current = 0;
    }
    // The custom template matches no branch, so its subtype list stays empty and the index stays
    // -1.
    if (items.size() == 1) current = 0;
    subtypes.items = items;
    subtypes.current = current;
    m_material = material;
}

void TemplateChooser::Ok() {
    const QString language = languages.currentText();
    // Four entries stand in code order, so the index is the code. A list of two needs the text:
    // the Russian database is at index 1 there but has code 3.
    if (languages.items.size() == 4) {
        Trans_lan = languages.current;
    } else if (language == EditorLabel(kLabChineseDb)) {
        Trans_lan = 0;
    } else if (language == EditorLabel(kLabWesternDb)) {
        Trans_lan = 1;
    } else if (language == EditorLabel(kLabJapaneseDb)) {
        Trans_lan = 2;
    } else if (language == EditorLabel(kLabRussianDb)) {
        Trans_lan = 3;
    }

    const QString material = materials.currentText();
    const struct {
        int label;
        int code;
    } kMaterials[] = {
        {kLabBK, kChooserBook},         {kLabSE, kChooserSerial},      {kLabMU, kChooserMusic},
        {kLabMP, kChooserMap},          {kLabIS, kChooserIntegrating}, {kLabRdaBK, kChooserRdaBook},
        {kLabRdaSE, kChooserRdaSerial},
    };
    if (material == CustomTemplateText()) trans_material = kChooserCustom;
    // A material text that matches no label leaves trans_material as it was before.
    for (const auto& m : kMaterials)
        if (material == EditorLabel(m.label)) trans_material = m.code;

    trans_subm = subtypes.current;
    trans_code = charsets.currentText();
    // Load reads this again at the next opening, so the switches of this one must not linger.
    operateflag.clear();
}

void TemplateChooser::Cancel() {
    Trans_lan = kChooserLanguageCancelled;
    trans_material = kChooserCancelled;
    trans_subm = -1;
    trans_code.clear();
    operateflag.clear();
}

// The four known languages fix the format themselves: language 2 gives "jp" and format 1 even when
// marcformat is 0. Any other value keeps marcformat and takes "cn" for format 1, else "us".
// formatOut may be null.
QString TemplateLanguageCode(int language, int marcformat, int* formatOut) {
    int format = marcformat;
    QString code;
    switch (language) {
    case 0: code = QStringLiteral("cn"); format = 1; break;
    case 1: code = QStringLiteral("us"); format = 0; break;
    case 2: code = QStringLiteral("jp"); format = 1; break;
    case 3: code = QStringLiteral("ru"); format = 0; break;
    default: code = marcformat == 1 ? QStringLiteral("cn") : QStringLiteral("us"); break;
    }
    if (formatOut) *formatOut = format;
    return code;
}

// The folder must end with a separator, as "module/" is appended directly. Language 2, subtype 0
// and an empty character set give "module/jp", the lower-case material code, "0.", the first
// letter of the format name, then "mg".
TemplateChoice BuildTemplateName(const TemplateChooser& chooser, const QString& programFolder, int marcformat) {
    TemplateChoice c;
    c.n_language = chooser.Trans_lan;
    c.n_subm = chooser.trans_subm;
    c.n_material = chooser.trans_material;
    const QString language = TemplateLanguageCode(c.n_language, marcformat, &c.n_marcformat);
    // Only the first letter counts: "UCS-2" would give "u".
    const QString charset = chooser.trans_code.isEmpty() ? QStringLiteral("g") : chooser.trans_code.left(1).toLower();
    c.str_template = programFolder + QStringLiteral("module/") + language + GetMaterialCode(c.n_material).toLower() +
                     QString::number(c.n_subm) + QLatin1Char('.') + MarcFormatName(c.n_marcformat).left(1) +
                     QLatin1Char('m') + charset;
    return c;
}

QString CustomTemplateFilter(int language) {
    // A message table without entry 28 gives an empty text here, and the filter patterns still
    // work.
    const QString t = AppState().str_message.value(28);
    // Languages 0 and 2 are the ones TemplateLanguageCode gives format 1; every other value,
    // unknown ones included, gets the USMARC filter.
    if (language == 0 || language == 2)
        return QStringLiteral("cnmarc GBK %1(*.cml);;cnmarc unicode(UCS-2) %1(*.cmu);;cnmarc unicode(UTF-8) %1(*.cmf)")
            .arg(t);
    return QStringLiteral("usmarc GBK %1(*.uml);;usmarc unicode(UCS-2) %1 (*.umu);;usmarc unicode(UTF-8) %1 (*.umf)")
        .arg(t);
}
