#pragma once
// What the query dialog reads from the settings store, and the choices it
// writes back.  Under the application "D3950Urodir":
//   Query_Points                        use number = access point
//   searchfield                         the captions of the eight basic rows, in stored order
//   titlefield, creatorfield            the access points offered for the title ("题名")
//                                       and creator ("责任者") rows
//   institution  QueryTitle, QueryCreator, QueryFont
//                                       the title and creator rows' last access points and
//                                       the cells' font
//   limit_field_selection  member       the use numbers of the limit fields, joined by ","
//   limit_field_selection\<use>         the choices offered for a limit field
//   limit_field_selection\limitfield    access point = value, for each limit in force
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The captions that give a basic row a list of alternative access points.
inline const QString kTitleRowCaption = QStringLiteral("题名");
inline const QString kCreatorRowCaption = QStringLiteral("责任者");
// The cells' font when none is saved or the saved one is not installed.
inline const QString kDefaultQueryFont = QStringLiteral("宋体");

// The load step's settings.
struct QueryDialogSettings {
    enum class Stop {
        None,
        NoAccessPoints,  // Query_Points is empty: nothing below was read
        NoSearchFields,  // searchfield is missing: only additionPoints was read
    };
    Stop stop = Stop::None;
    // Every access point except the "(含规范)" variants, sorted: the lists of
    // row 9 and of the complex tab's additional access point.
    QStringList additionPoints;
    // The captions of rows 1 to 8 ("" for a row without one).
    QStringList rowCaptions;
    // The last access points of the title and creator rows ("题名" and
    // "责任者" when none is saved).
    QString queryTitle;
    QString queryCreator;
    // The alternatives for the title and creator rows, when a row has that
    // caption and the section exists (it may be empty).
    std::optional<QStringList> titleAlternatives;
    std::optional<QStringList> creatorAlternatives;
};

// Reads the load step's settings.  At a stop it shows the box
// "注册表为空，请运行注册表生成程序" (no access points) or "注册表错误" (no
// searchfield section).  When every searchfield value is empty it writes
// cboCustomKey1 = "Title"; the rows still show the values as read.
QueryDialogSettings ReadQueryDialogSettings();

// The saved font family when it is one of `installed`, else "宋体".
QString ReadQueryFont(const QStringList& installed);

// Saves the cells' font and, where given (the dialog has those rows), the
// title and creator rows' access points, for the next opening.
void SaveQueryDialogChoices(const QString& font, const std::optional<QString>& title = std::nullopt,
                            const std::optional<QString>& creator = std::nullopt);

// One row of the limits panel.
struct LimitField {
    QString caption;                     // the field's access point ("" when its use has none)
    std::optional<QStringList> choices;  // the stored choices and an empty item; nullopt: no list
    QString inForce;                     // the value in force ("" when none)
};

// The limit fields in member order.  Without any (member empty): the box
// "没有限制性检索字段" and an empty list.
QList<LimitField> ReadLimitFields();

// Confirming the limits panel: the limits in force are cleared, then each
// field with a caption and a box not only of blanks is saved with the text
// before the box's "--" (LimitValueOfChoice).
void ClearLimitsInForce();
void SaveLimitInForce(const QString& caption, const QString& boxText);
