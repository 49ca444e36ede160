#pragma once
// The process-wide variables of the program, in one object reached through
// AppState(), so that tests can reset them.  Flags follow the program's
// convention: -1 true, 0 false.
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Database;

struct ProcessState {
    // Paths.  Folders end with a '/'.
    QString str_apppath;   // program (data home) folder
    QString str_appname = QStringLiteral("d3950urodir\\myapp");  // second settings application
    QString str_dbpath;    // folder of the local temporary database

    // The local temporary database, opened once at start-up.
    std::shared_ptr<Database> db_local;

    // Session: the logged-in local user and the remote credentials.
    QString str_username;
    QString str_password;
    int n_userid = 0;
    int n_userright = 0;
    QString str_remoteuser;
    QString str_remotepassword;
    int n_remotelevel = 0;

    // Update and notification flags.
    int flag_notifyshown = 0;  // -1 once a check has shown the notification window in this run
    int flag_updaterun = 0;
    // The notification server's password when its host keeps no passwords:
    // held for this run only, never written.
    QString str_notifypasswd;

    // Free flags of the three window tables (index 0 unused; -1 free, 0 in use).
    QVector<int> flag_querywinfree;
    QVector<int> flag_bmwinfree;
    QVector<int> flag_gfwinfree;

    // The editor message table and the label table.
    QStringList str_message;
    QStringList str_label;

    // The nine display colours (0x00BBGGRR).
    quint32 n_unmodifycolor = 0xFDC7BB;
    quint32 n_addcolor = 0xFFFFFF;
    quint32 n_updatecolor = 0xFFFFFF;
    quint32 n_zdcolor = 0xC0C0C0;
    quint32 n_allbackcolor = 0xDFDFDF;
    quint32 n_allforecolor = 0x000000;
    quint32 n_selbackcolor = 0xFFFF00;
    quint32 n_errorcolor = 0xFFFFFF;
    quint32 n_warncolor = 0xFFFFFF;

    // Set when the program has been asked to end (EndProgram): the event
    // loop stops, or start-up does not start it.
    bool flag_programend = false;
    int n_programendcode = 0;
};

ProcessState& AppState();

// The local temporary database of the process; throws RuntimeError 91
// ("本地临时库没有打开。") when it is not open.  Holding the handle keeps
// that database for the caller even if another file is opened meanwhile.
std::shared_ptr<Database> RequireLocalDatabase();
// Replaces the state with a fresh one (tests); paths are set from the
// environment again.
void ResetAppState();

// The program (data home) folder: $BRELMIO_HOME when set, else the
// application data location.  Ends with '/'.  The folder is created.
QString ProgramFolder();

// The local temporary database's file name.
inline const QString kLocalDbFile = QStringLiteral("ravodad.mdb");
