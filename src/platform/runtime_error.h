#pragma once
// A numbered run-time error.  Handlers catch it and pass its number (and
// description) to ShowErrorMessage; the numbers are the ones the error
// reporter and its callers know (53 file not found, 3022 duplicate key ...).
#include <QString>
#include <exception>
#include <string>

class RuntimeError : public std::exception {
public:
    RuntimeError(int number, QString description)
        : m_number(number), m_description(std::move(description)),
          m_what(QStringLiteral("%1: %2").arg(m_number).arg(m_description).toStdString()) {}

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

// Error numbers used across the program.
namespace ErrNo {
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceUnavailable = 68;
constexpr int DiskNotReady = 71;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91;
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateKey = 3022;
constexpr int DbReadOnly = 3027;  // the database (or the object) can only be read
constexpr int DbFileNotFound = 3024;
constexpr int DbCannotStart = 3028;
constexpr int DbPathNotValid = 3044;
constexpr int SyntaxError = 3075;
constexpr int TableNotFound = 3078;
constexpr int RecordDeleted = 3167;
constexpr int FileDialogCancelled = 32755;
constexpr int ElementNotFound = 35601;  // no node has the key asked for
}  // namespace ErrNo
