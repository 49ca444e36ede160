#include "update/staged_install.h"

#include "platform/shown_text.h"
#include "update/folder_tree.h"
#include "update/version_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The journal's first line.  Version 2 ends with "entries <n>", the number
// of folder and file lines before it, so that a journal cut short (at a
// line end included) does not read as a whole one.  Version 1 had no such
// end: its files are never moved by it (see ReadUpdateJournal).
const QByteArray kJournalHeader = "brelmio update journal 2";
const QByteArray kJournalHeaderV1 = "brelmio update journal 1";
const QString kJournalName = QStringLiteral("journal");

QString SystemText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Whether anything (a file, a folder, a link, even a broken one) has this name.
bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

bool IsRealFolder(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes `bytes` to `path` under a temporary name, flushed to the disk, then
// renames it into place, so that the journal is always either the old one
// or the new one, whole.
QString WriteWhole(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    const int fd = ::open(Native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return SystemText();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const QString why = SystemText();
            ::close(fd);
            ::unlink(Native(temporary).constData());
            return why;
        }
        done += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const QString why = SystemText();
        ::unlink(Native(temporary).constData());
        return why;
    }
    if (std::rename(Native(temporary).constData(), Native(path).constData()) != 0) return SystemText();
    const int folder = ::open(Native(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

struct Staging {
    QString app;      // the program folder, ends with '/'
    QString staging;  // ends with '/'
    QString journal;
    explicit Staging(QString programFolder) : app(std::move(programFolder)) {
        if (!app.endsWith(QLatin1Char('/'))) app += QLatin1Char('/');
        staging = app + kUpdateStagingFolder + QLatin1Char('/');
        journal = staging + kJournalName;
    }
    QString New(const QString& rel) const { return staging + QStringLiteral("new/") + rel; }
    QString Old(const QString& rel) const { return staging + QStringLiteral("old/") + rel; }
};

// The reason given when the staging folder is not as an install leaves it.
QString DamagedStaging(const Staging& s, const QString& why) {
    return QStringLiteral("更新日志 %1 已损坏（%2），暂存文件夹保留待查").arg(s.journal, why);
}

// The staging folder and its journal are a real folder and a real file of
// the program folder, never links to elsewhere.
QString CheckStagingFolder(const Staging& s) {
    if (!IsRealFolder(s.app + kUpdateStagingFolder))
        return DamagedStaging(s, QStringLiteral("暂存文件夹不是文件夹"));
    struct stat st {};
    if (::lstat(Native(s.journal).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return DamagedStaging(s, QStringLiteral("更新日志不是文件"));
    return {};
}

// The target of the link at `path`, or an empty text when it is none.
QString LinkTarget(const QString& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(Native(path).constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer) return {};
    return QFile::decodeName(QByteArray(buffer, n));
}

// The place the kernel reaches by the absolute `path`: each part is looked
// up in the real folder reached so far, a link met on the way is followed
// from the folder it is in, and ".." goes to the parent of that real folder
// (not back over the link's name, as a text would).  The last part may be
// missing (a link may lead to a file still to come); a part before it that
// is missing or no folder, or more than 40 links, gives an empty text: the
// kernel finds nothing there now.
QString KernelPath(const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at;  // the real folder reached; empty for the root
    int links = 0;
    while (!parts.isEmpty()) {
        const QString part = parts.takeFirst();
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            at.truncate(qMax<qsizetype>(0, at.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = at + QLatin1Char('/') + part;
        struct stat st {};
        if (::lstat(Native(next).constData(), &st) != 0) {
            if (!parts.isEmpty()) return {};
            at = next;
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            const QString target = LinkTarget(next);
            if (target.isEmpty() || ++links > 40) return {};
            if (QDir::isAbsolutePath(target)) at.clear();
            parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + parts;
            continue;
        }
        if (!S_ISDIR(st.st_mode) && !parts.isEmpty()) return {};
        at = next;
    }
    return at.isEmpty() ? QStringLiteral("/") : at;
}

// Whether the link at `path`, once moved to `rel` of the program folder,
// leads to a place inside the program folder, as the kernel will follow it
// from there.
bool LinkStaysInside(const Staging& s, const QString& path, const QString& rel) {
    const QString root = QFileInfo(s.app).canonicalFilePath();
    const QString raw = LinkTarget(path);
    if (root.isEmpty() || raw.isEmpty()) return false;
    // A relative link is read from where it will be, not from old/.
    const QString placed = QDir::isAbsolutePath(raw) ? raw : QFileInfo(s.app + rel).path() + QLatin1Char('/') + raw;
    return KernelPath(placed).startsWith(root + QLatin1Char('/'));
}

// Checks `<sub>/<rel>` of the staging folder before the rollback reads or
// moves it: every folder on the way that is there is a real folder, and the
// entry itself, when there, a file (or, where `linkMayBe`, a link that stays
// inside the program folder: a link the install moved aside).  Returns the
// reason it is not, else an empty text.
QString CheckStagedEntry(const Staging& s, const QString& sub, const QString& rel, bool linkMayBe) {
    const QStringList parts = (sub + QLatin1Char('/') + rel).split(QLatin1Char('/'));
    QString path = s.staging;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += (i ? QStringLiteral("/") : QString()) + parts[i];
        struct stat st {};
        if (::lstat(Native(path).constData(), &st) != 0) return {};  // not there: nothing is read through it
        const bool last = i + 1 == parts.size();
        if (!last) {
            if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 不是文件夹").arg(IsolatedText(PrintablePath(parts.mid(0, i + 1).join(QLatin1Char('/')))));
            continue;
        }
        if (S_ISREG(st.st_mode)) return {};
        if (S_ISLNK(st.st_mode) && linkMayBe && LinkStaysInside(s, path, rel)) return {};
        return QStringLiteral("%1 不是文件").arg(IsolatedText(PrintablePath(sub + QLatin1Char('/') + rel)));
    }
    return {};
}

// Puts the program folder back as the journal found it.  Each step is one
// rename or one removal and looks at where the files are now, so a rollback
// that is itself cut short is done again from where it stopped.
QString RollBack(const Staging& s, const UpdateJournal& journal) {
    // Everything the rollback reads or moves through the staging folder is
    // looked at first; a link on the way stops it before anything moves.
    if (const QString why = CheckStagingFolder(s); !why.isEmpty()) return why;
    for (const UpdateJournal::File& f : journal.files) {
        QString why = CheckStagedEntry(s, QStringLiteral("new"), f.path, false);
        if (why.isEmpty() && f.hadOriginal) why = CheckStagedEntry(s, QStringLiteral("old"), f.path, true);
        if (!why.isEmpty()) return DamagedStaging(s, why);
    }
    for (auto it = journal.files.crbegin(); it != journal.files.crend(); ++it) {
        const QString dest = s.app + it->path;
        if (it->hadOriginal) {
            // The replaced file waits in old/ until it is back.
            const QString old = s.Old(it->path);
            if (Exists(old) && std::rename(Native(old).constData(), Native(dest).constData()) != 0)
                return QStringLiteral("无法恢复原有文件 %1：%2").arg(IsolatedText(PrintablePath(it->path)), SystemText());
        } else if (!Exists(s.New(it->path)) && Exists(dest)) {
            // A file with no predecessor is at its place once it left new/.
            if (::unlink(Native(dest).constData()) != 0 && errno != ENOENT)
                return QStringLiteral("无法删除新文件 %1：%2").arg(IsolatedText(PrintablePath(it->path)), SystemText());
        }
    }
    // The folders the install made, the deepest first; one that holds
    // something it did not put there stays.
    for (auto it = journal.folders.crbegin(); it != journal.folders.crend(); ++it)
        ::rmdir(Native(s.app + *it).constData());
    if (::unlink(Native(s.journal).constData()) != 0 && errno != ENOENT)
        return QStringLiteral("无法删除更新日志：%1").arg(SystemText());
    return {};
}

}  // namespace

QByteArray WriteUpdateJournal(const UpdateJournal& journal) {
    QByteArray out = kJournalHeader + '\n';
    out += journal.installed ? "state installed\n" : "state installing\n";
    for (const QString& folder : journal.folders) out += "folder " + folder.toUtf8() + '\n';
    for (const UpdateJournal::File& f : journal.files) out += (f.hadOriginal ? "replace " : "add ") + f.path.toUtf8() + '\n';
    out += "entries " + QByteArray::number(journal.folders.size() + journal.files.size()) + '\n';
    return out;
}

std::optional<UpdateJournal> ReadUpdateJournal(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) return std::nullopt;  // every line ends with one
    QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    if (lines.size() < 2) return std::nullopt;
    UpdateJournal journal;
    if (lines[1] == "state installed")
        journal.installed = true;
    else if (lines[1] != "state installing")
        return std::nullopt;
    if (lines[0] == kJournalHeader) {
        // The last line counts the entries: one that does not add up is a
        // journal cut short or altered.
        const QByteArray end = lines.size() > 2 ? lines.takeLast() : QByteArray();
        static const QByteArray kEntries = "entries ";
        if (!end.startsWith(kEntries)) return std::nullopt;
        const QByteArray count = end.mid(kEntries.size());
        bool ok = false;
        const qlonglong n = count.toLongLong(&ok);
        if (!ok || count != QByteArray::number(n) || n != lines.size() - 2) return std::nullopt;
    } else if (lines[0] != kJournalHeaderV1 || !journal.installed) {
        // A journal of version 1 cannot tell whether it is whole: one that
        // would move files back is refused.  One of an install that ended
        // asks only for the clean-up, which none of its entries decides.
        return std::nullopt;
    }
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0) return std::nullopt;
        const QByteArray kind = line.left(blank);
        const QByteArray utf8 = line.mid(blank + 1);
        const QString path = QString::fromUtf8(utf8);
        if (path.toUtf8() != utf8 || path.contains(QLatin1Char('\\')) || !CheckEntryPathForm(path).isEmpty())
            return std::nullopt;
        if (kind == "folder")
            journal.folders << path;
        else if (kind == "replace" || kind == "add")
            journal.files.append({path, kind == "replace"});
        else
            return std::nullopt;
    }
    return journal;
}

StagedInstallOutcome InstallStagedFiles(const QString& programFolder, const QStringList& paths) {
    const Staging s(programFolder);
    StagedInstallOutcome out;
    auto fail = [&out](const QString& entry, const QString& reason) {
        out.entry = entry;
        out.reason = reason;
        return out;
    };

    // The plan, checked whole before anything moves.
    UpdateJournal journal;
    QSet<QString> files, folders;
    for (const QString& rel : paths) {
        if (files.contains(rel)) continue;
        const QStringList parts = rel.split(QLatin1Char('/'));
        QString folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += (i ? QStringLiteral("/") : QString()) + parts[i];
            if (files.contains(folder)) return fail(rel, QStringLiteral("%1 既是文件又是文件夹").arg(IsolatedText(PrintablePath(folder))));
            if (folders.contains(folder)) continue;
            if (!Exists(s.app + folder)) {
                folders.insert(folder);
                journal.folders << folder;
            } else if (!IsRealFolder(s.app + folder)) {
                return fail(rel, QStringLiteral("%1 不是文件夹").arg(IsolatedText(PrintablePath(folder))));
            }
        }
        if (folders.contains(rel)) return fail(rel, QStringLiteral("%1 既是文件又是文件夹").arg(IsolatedText(PrintablePath(rel))));
        const QString dest = s.app + rel;
        if (IsRealFolder(dest)) return fail(rel, QStringLiteral("已有同名的文件夹"));
        if (!Exists(s.New(rel))) return fail(rel, QStringLiteral("下载的文件不见了"));
        files.insert(rel);
        journal.files.append({rel, Exists(dest)});
    }

    if (const QString why = WriteWhole(s.journal, WriteUpdateJournal(journal)); !why.isEmpty())
        return fail(kUpdateStagingFolder, QStringLiteral("无法写入更新日志：%1").arg(why));

    auto undo = [&](const QString& entry, const QString& reason) {
        if (const QString left = RollBack(s, journal); !left.isEmpty()) {
            out.putBack = false;
            return fail(entry, reason + QStringLiteral("；") + left);
        }
        return fail(entry, reason);
    };
    for (const QString& folder : journal.folders) {
        if (::mkdir(Native(s.app + folder).constData(), 0755) != 0)
            return undo(folder, QStringLiteral("无法建立文件夹 %1：%2").arg(IsolatedText(PrintablePath(folder)), SystemText()));
    }
    for (const UpdateJournal::File& f : journal.files) {
        const QString dest = s.app + f.path;
        if (f.hadOriginal) {
            const QString old = s.Old(f.path);
            if (!QDir().mkpath(QFileInfo(old).path()))
                return undo(f.path, QStringLiteral("无法保存原有文件"));
            if (std::rename(Native(dest).constData(), Native(old).constData()) != 0)
                return undo(f.path, QStringLiteral("无法移开原有文件：%1").arg(SystemText()));
        }
        if (std::rename(Native(s.New(f.path)).constData(), Native(dest).constData()) != 0)
            return undo(f.path, QStringLiteral("无法放入新文件：%1").arg(SystemText()));
    }

    journal.installed = true;
    if (const QString why = WriteWhole(s.journal, WriteUpdateJournal(journal)); !why.isEmpty())
        return undo(kUpdateStagingFolder, QStringLiteral("无法写入更新日志：%1").arg(why));
    out.installed = int(journal.files.size());
    return out;
}

QString SettleUpdateStaging(const QString& programFolder) {
    const Staging s(programFolder);
    if (!Exists(s.app + kUpdateStagingFolder)) return {};
    // A link in place of the staging folder or its journal is never
    // followed: what it leads to is not the program's.
    if (const QString why = CheckStagingFolder(s); !why.isEmpty()) return why;
    if (Exists(s.journal)) {
        QFile file(s.journal);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取更新日志 %1：%2").arg(s.journal, file.errorString());
        const std::optional<UpdateJournal> journal = ReadUpdateJournal(file.readAll());
        if (!journal) return QStringLiteral("更新日志 %1 已损坏，暂存文件夹保留待查").arg(s.journal);
        if (!journal->installed) {
            // Every path is looked at before anything moves: none may lead
            // out of the program folder.
            for (const UpdateJournal::File& f : journal->files) {
                if (const QString why = CheckEntryPath(s.app, f.path); !why.isEmpty())
                    return QStringLiteral("更新日志中的路径“%1”：%2").arg(IsolatedText(PrintablePath(f.path)), why);
            }
            for (const QString& folder : journal->folders) {
                if (const QString why = CheckEntryPath(s.app, folder); !why.isEmpty())
                    return QStringLiteral("更新日志中的路径“%1”：%2").arg(IsolatedText(PrintablePath(folder)), why);
            }
            if (const QString why = RollBack(s, *journal); !why.isEmpty()) return why;
        }
    }
    // Nothing in the folder is needed any more.
    return DeleteFolderTree(QDir(s.staging).absolutePath());
}
