#pragma once
// The template chooser's logic: the four lists (language or target database,
// material, subtype, character set), how each choice refills the lists
// below it, and the results the caller reads after the dialog closes.  The
// dialog (Formselmodule) only shows these lists and forwards clicks.
//
// One chooser serves the whole process (SharedTemplateChooser): its results
// survive between showings, so the submission command and the authority
// editor can preset them and read them back.  The lists and the remembered
// texts start afresh with every Load.
//
// Entries are told apart by their texts (the label table's entries), never
// by fixed positions, so a list that lacks an entry cannot shift the others.
#include <QString>
#include <QStringList>

// Material codes of the chooser's results.
enum TemplateMaterial : int {
    kChooserBook = 0,
    kChooserSerial = 1,
    kChooserMusic = 2,
    kChooserMap = 3,
    kChooserCustom = 6,     // "自定义模板": a template file the user picks
    kChooserCancelled = 7,  // the cancel value
    kChooserRdaBook = 9,
    kChooserRdaSerial = 10,
    kChooserIntegrating = 11,
};

// The cancel value of Trans_lan.
constexpr int kChooserLanguageCancelled = 4;

class TemplateChooser {
public:
    // One drop-down list of the dialog.
    struct List {
        QStringList items;
        int current = -1;  // -1: nothing selected
        bool enabled = true;
        bool visible = true;
        QString currentText() const { return current >= 0 && current < items.size() ? items[current] : QString(); }
        int indexOf(const QString& text) const { return items.indexOf(text); }
    };

    // ---- Results, read by the caller after the dialog closes.
    // The mode, set by the caller before showing: "chg" (choose a template:
    // no Cancel button), "sel" followed by three "0"/"1" flags (submission:
    // the flags enable the language, material and character-set lists), any
    // other text a plain chooser with a Cancel button.  OK and Cancel empty it.
    QString operateflag;
    int Trans_lan = 0;       // 0 Chinese, 1 Western, 2 Japanese, 3 Russian; 4 cancelled
    int trans_material = 0;  // TemplateMaterial; 7 cancelled
    int trans_subm = 0;      // position of the subtype in its list, -1 none; -1 with the others cancelled
    QString trans_code;      // character-set text ("unicode(UCS-2)"), empty in submission mode or cancelled

    // ---- What the dialog shows.
    List languages;      // Combo3
    List materials;      // Combo1
    List subtypes;       // Combo2
    List charsets;       // Combo4
    QString languageCaption;  // Label3: "语种", or "提交数据库" in submission mode
    QString materialCaption;  // Label1: "资料类型"
    QString subtypeCaption;   // Label2: "子类型"
    QString charsetCaption;   // Label4: "字符集"
    bool cancelVisible = true;  // Command2

    // Fills the lists for the mode in operateflag (and, in submission mode,
    // the preset Trans_lan, trans_material and trans_subm).
    void Load();
    // The user picks an entry of a list (out-of-range positions are ignored).
    void SelectLanguage(int index);
    void SelectMaterial(int index);
    void SelectSubtype(int index);
    void SelectCharset(int index);
    // By entry text; false when the list has no such entry.
    bool SelectLanguageText(const QString& text);
    bool SelectMaterialText(const QString& text);
    bool SelectSubtypeText(const QString& text);

    // OK: the results from the selections; operateflag becomes empty.
    void Ok();
    // Cancel, and the dialog's close box: the cancel values.
    void Cancel();

    bool IsSubmissionMode() const { return operateflag.left(3) == QLatin1String("sel"); }
    // True when the results are the cancel values.
    bool IsCancelled() const;

private:
    void LanguageClicked();
    void MaterialClicked();
    QString m_language;  // language text the lists were last filled for
    QString m_material;  // material text the subtype list was last filled for
};

// The chooser of this process.
TemplateChooser& SharedTemplateChooser();

// Entry i of the editor label table (resource string 2100 + i).
QString EditorLabel(int i);

// What a template choice gives a window: its language, material, subtype,
// MARC format (0 usmarc, 1 cnmarc; unchanged for a language without one) and
// template file.
struct TemplateChoice {
    int n_language = 0;
    int n_material = 0;
    int n_subm = 0;
    int n_marcformat = 0;
    QString str_template;
};

// The template file of the chooser's results: programFolder + "module/" +
// language code + material code + subtype + "." + format letter + "m" +
// character-set letter, e.g. "module/usse1.umu".  `marcformat` is the
// window's current format, used for a language outside 0..3.
TemplateChoice BuildTemplateName(const TemplateChooser& chooser, const QString& programFolder, int marcformat);

// Codes of the template file-name grammar (the format name is field_rules.h's
// MarcFormatName, the material code editor_window_kind.h's GetMaterialCode).
QString TemplateLanguageCode(int language, int marcformat, int* formatOut = nullptr);  // "cn", "us", "jp", "ru"

// The open-file filter (Qt form) for a template of the user's own choice:
// CNMARC template extensions for Chinese and Japanese, USMARC otherwise.
QString CustomTemplateFilter(int language);
