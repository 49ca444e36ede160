/*
 * Turns a numbered failure into a Chinese message and shows it in a message box. The overloads
 * that take an exception lead to the one that takes a number; it gets the wording from
 * ErrorMessageText, stays silent when that is empty, and after a missing-table message runs the
 * reopener if one is installed. That reopener is the only state kept here.
 */
#include "platform/error_reporter.h"

#include "platform/resource_strings.h"
#include "platform/user_prompts.h"

QString ErrorMessageText(int number, const QString& extra, const QString& description) {
    switch (number) {
    case 0:
    case ErrNo::FileDialogCancelled:
        return {};
    case ErrNo::OutOfMemory:
        return QStringLiteral("内存溢出");
    case ErrNo::FileNotFound:
        return QStringLiteral("文件没找到");
    case ErrNo::FileAlreadyOpen:
        return QStringLiteral("文件已打开");
    case ErrNo::PathFileAccess:
        return QStringLiteral("读取文件出错");
    case ErrNo::PathNotFound:
        return QStringLiteral("路径没找到");
    case ErrNo::ObjectNotSet:
        return QStringLiteral("数据库路径有误，请重新选择");
    case ErrNo::DuplicateKey:
        return QStringLiteral("关键字重复");
    case ErrNo::DbFileNotFound:
    case ErrNo::DbCannotStart:
    case ErrNo::DbPathNotValid:
        return QStringLiteral("数据库路径有误，请重新设置");
    case ErrNo::SyntaxError:
        // The place is joined on without a separator, so the caller supplies any space or line
        // break it wants in front of it.
        return (description.isEmpty() ? QStringLiteral("查询表达式中有语法错误。") : description) + extra;
    case ErrNo::TableNotFound:
        return QStringLiteral("数据库有误，没找到表");
    case ErrNo::DbReadOnly:
        // Said in the database layer's own words, which tell why.
        return description.isEmpty() ? QStringLiteral("无法更新。数据库或对象为只读。") : description;
    default:
        // The number fills its marker before the description goes in, so a percent sign inside the
        // description is never taken for a marker.
        return description.isEmpty() ? QStringLiteral("错误 %1").arg(number)
                                     : QStringLiteral("错误 %1：%2").arg(number).arg(description);
    }
}

namespace {
std::function<void()>& LocalDatabaseReopener() {
    // Built on the first call, so it can be installed at any point of start-up; it stays empty
    // until then.
    static std::function<void()> reopen;
    return reopen;
}
}  // namespace

void SetLocalDatabaseReopener(std::function<void()> reopen) { LocalDatabaseReopener() = std::move(reopen); }

void ShowErrorMessage(int number, const QString& extra, const QString& description) {
    try {
        const QString text = ErrorMessageText(number, extra, description);
        if (text.isEmpty()) return;
        MsgBox(text, vbOKOnly, ProductTitle());
        // Runs inside the try, so a std::exception thrown while reopening is shown in a second
        // box.
        if (number == ErrNo::TableNotFound && LocalDatabaseReopener()) LocalDatabaseReopener()();
    } catch (const RuntimeError& e) {
        // Nothing escapes the reporter: its own failure is shown and ends here.
        MsgBox(e.description(), vbOKOnly, ProductTitle());
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()), vbOKOnly, ProductTitle());
    }
}

void ShowErrorMessage(const RuntimeError& error, const QString& extra) {
    ShowErrorMessage(error.number(), extra, error.description());
}

void ShowErrorMessage(const std::exception& error, const QString& extra) {
    // Overloads are chosen by static type, so a RuntimeError caught as std::exception arrives
    // here; the cast recovers its number and with it the fixed wording.
    if (auto* e = dynamic_cast<const RuntimeError*>(&error)) {
        ShowErrorMessage(*e, extra);
        return;
    }
    MsgBox(QString::fromLocal8Bit(error.what()), vbOKOnly, ProductTitle());
}

void ShowConfigError(int code) {
    if (code < 0 || code > 5) return;
    // Codes 0 to 5 select resource strings 8100 to 8105, so code 3 shows 8103.
    MsgBox(ResString(8100 + code), vbOKOnly, ProductTitle());
}
