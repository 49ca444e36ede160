/*
 * Puts default settings and cataloguing rule trees from seed text files into the settings store,
 * and runs the seeding of a whole installation. SeedDefaults is the full run: SeedSettings goes
 * first, then the databases, the templates and the logo, and their reports are added into one.
 * MakeSeedContext turns the options into definite folders and a store. SettingsWriter applies the
 * overwrite rule to the settings and counts what it did in the shared report.
 */
#include "seed/seed_defaults.h"

#include "localdb/local_schema.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "seed/seed_files.h"
#include "seed/seed_internal.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares the resource's init
// function where it is used; inside a namespace the declared name would not match the global
// function and linking would fail.
static void InitSeedResources() { Q_INIT_RESOURCE(brelmio_seed); }

namespace {

// Writes seed values into the store under the rule "never overwrite what the
// user has; --force brings the defaults back".
class SettingsWriter {
public:
    SettingsWriter(SettingsStore& store, bool force, SeedReport& report)
        : m_store(store), m_force(force), m_report(report) {}

    // A record section: every value on its own.
    void values(const QString& path, const QList<SeedPair>& pairs) {
        for (const SeedPair& p : pairs) {
            if (!m_store.contains(path, {}, p.first)) {
                m_store.save(path, {}, p.first, p.second);
                ++m_report.settingsWritten;
                continue;
            }
            // An equal value counts neither as written nor as kept, so a second run over untouched
            // defaults reports zero for both.
            if (m_store.get(path, {}, p.first) == p.second) continue;
            if (m_force) {
                m_store.save(path, {}, p.first, p.second);
                ++m_report.settingsWritten;
            } else {
                ++m_report.settingsKept;
            }
        }
    }

    // A list section: written whole, in order, and only while it is empty
    // (or with force, when it differs from the default).
    void list(const QString& path, const QList<SeedPair>& pairs) {
        const QList<SettingPair> existing = m_store.getAll(path, {});
        if (!existing.isEmpty()) {
            if (Same(existing, pairs)) return;
            if (!m_force) {
                // One for the whole list, however many entries differ, whereas values() counts
                // each kept value.
                ++m_report.settingsKept;
                return;
            }
            // Old entries go first, or names that the default lacks would stay among the new ones.
            for (const SettingPair& p : existing) m_store.remove(path, {}, p.first);
        }
        for (const SeedPair& p : pairs) m_store.save(path, {}, p.first, p.second);
        m_report.settingsWritten += int(pairs.size());
    }

    bool hasValues(const QString& path) { return !m_store.getAll(path, {}).isEmpty(); }

    QSet<QString> names(const QString& path) {
        QSet<QString> out;
        for (const SettingPair& p : m_store.getAll(path, {})) out.insert(p.first.toCaseFolded());
        return out;
    }

    bool force() const { return m_force; }

private:
    // Compares position by position, since the order of a list matters: a, b against b, a is a
    // difference, and force then rewrites the list.
    static bool Same(const QList<SettingPair>& a, const QList<SeedPair>& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].first != b[i].first || a[i].second != b[i].second) return false;
        return true;
    }

    // Store and report are borrowed, so both must outlive the writer.
    SettingsStore& m_store;
    bool m_force;
    SeedReport& m_report;
};

// The program folder comes from MakeSeedContext with its closing slash, so "${apppath}data" with
// /opt/app/ becomes /opt/app/data. Rule values do not pass through here; they are written as
// parsed.
QString Expand(QString value, const QString& programFolder) {
    value.replace(QStringLiteral("${apppath}"), programFolder);
    value.replace(QStringLiteral("${version}"), QStringLiteral("%1.%2.%3")
                                                   .arg(BRELMIO_VERSION_MAJOR)
                                                   .arg(BRELMIO_VERSION_MINOR)
                                                   .arg(BRELMIO_VERSION_PATCH));
    return value;
}

// The tree has a list at each level and a section for each entry: a field 200 is named in
// base\member, has its values in base\200, its subfields named in base\200\member and each
// subfield's values in a section below base\200.
void WriteRuleFormat(SettingsWriter& w, const SeedRuleFormat& format) {
    const QString base = kAppMy + QStringLiteral("\\configuration\\") + format.name;
    const QString memberPath = base + QStringLiteral("\\member");
    // A tree the user already has keeps its shape: only the fields and
    // subfields it lists get missing values filled in.
    const bool userTree = !w.force() && w.hasValues(memberPath);
    // Must be read before the member list is written below; afterwards a fresh tree would look
    // like one the user already had.
    const QSet<QString> userTags = userTree ? w.names(memberPath) : QSet<QString>();
    QList<SeedPair> members;
    for (const SeedFieldRule& f : format.fields) members.append({f.tag, f.tag});
    w.list(memberPath, members);

    for (const SeedFieldRule& f : format.fields) {
        if (userTree && !userTags.contains(f.tag)) continue;
        const QString fieldPath = base + QLatin1Char('\\') + f.tag;
        QList<SeedPair> values{{QStringLiteral("field"), f.tag}};
        for (const SeedPair& p : f.values) SetSeedValue(values, p.first, p.second);
        w.values(fieldPath, values);
        if (f.subfields.isEmpty()) continue;

        const QString subMemberPath = fieldPath + QStringLiteral("\\member");
        // Decided again for each field: a field in the user's tree that has no subfield list yet
        // gets all the default subfields.
        const bool userSubs = !w.force() && w.hasValues(subMemberPath);
        const QSet<QString> userKeys = userSubs ? w.names(subMemberPath) : QSet<QString>();
        QList<SeedPair> subMembers;
        for (const SeedSubfieldRule& s : f.subfields) {
            const QString key = ConvertSubfieldKey(0, s.code);
            subMembers.append({key, key});
        }
        w.list(subMemberPath, subMembers);
        for (const SeedSubfieldRule& s : f.subfields) {
            // Converted the same way as for the list above, so that the section's name matches its
            // entry there.
            const QString key = ConvertSubfieldKey(0, s.code);
            // names() returns folded names, so the key is folded too; otherwise a user's entry
            // that differs only in case would be passed over.
            if (userSubs && !userKeys.contains(key.toCaseFolded())) continue;
            QList<SeedPair> subValues{{QStringLiteral("subfield"), key}};
            for (const SeedPair& p : s.values) SetSeedValue(subValues, p.first, p.second);
            w.values(fieldPath + QLatin1Char('\\') + key, subValues);
        }
    }
}

}  // namespace

QString CompiledSeedFolder() {
    InitSeedResources();
    return QStringLiteral(":/seed");
}

// Both folders end in a slash on return, because callers append file names directly. The database
// folder is settled last, as it needs the store and the program folder: an explicit option wins
// unchecked, then the stored dbpath if it is an existing folder, then the program folder.
SeedContext MakeSeedContext(const SeedOptions& options) {
    SeedContext c;
    c.resourceDir = options.resourceDir.isEmpty() ? CompiledSeedFolder() : options.resourceDir;
    c.programFolder = options.programFolder.isEmpty() ? ProgramFolder() : options.programFolder;
    if (!c.programFolder.endsWith(QLatin1Char('/'))) c.programFolder += QLatin1Char('/');
    c.store = options.store ? options.store : &SettingsStore::instance();
    c.databaseFolder = options.databaseFolder;
    if (c.databaseFolder.isEmpty()) {
        const QString stored = c.store->get(kAppMy, QStringLiteral("dbpath"), QStringLiteral("dbpath"));
        c.databaseFolder = !stored.isEmpty() && QFileInfo(stored).isDir() ? stored : c.programFolder;
    }
    if (!c.databaseFolder.endsWith(QLatin1Char('/'))) c.databaseFolder += QLatin1Char('/');
    return c;
}

QList<SeedRuleFormat> LoadSeedRules(const QString& resourceDir, const QStringList& only) {
    QList<SeedRuleFormat> formats;
    for (const QString& file : SeedFolderFiles(resourceDir + QStringLiteral("/rules"), QStringLiteral(".rules")))
        ParseSeedRules(ReadSeedText(file), QFileInfo(file).fileName(), formats, only);
    return formats;
}

QList<SeedSection> LoadSeedSettings(const QString& resourceDir) {
    QList<SeedSection> sections;
    for (const QString& file : SeedFolderFiles(resourceDir + QStringLiteral("/settings"), QStringLiteral(".txt")))
        sections += ParseSeedSettings(ReadSeedText(file), QFileInfo(file).fileName());
    return sections;
}

SeedReport SeedSettings(const SeedOptions& options) {
    const SeedContext c = MakeSeedContext(options);
    // Read and check every file before the first value is written.
    const QList<SeedSection> sections = LoadSeedSettings(c.resourceDir);
    const QList<SeedRuleFormat> formats = LoadSeedRules(c.resourceDir, options.ruleFormats);

    SeedReport report;
    // A settings file that can only be read is left as it is and said; the
    // program says so again at its start.
    if (const QString cause = c.store->readOnlyCause(); !cause.isEmpty()) {
        report.notices << QStringLiteral("设置库 %1 只能读取（%2），没有检查或写入默认设置").arg(c.store->fileName(), cause);
        return report;
    }
    SettingsBatch batch(*c.store);
    SettingsWriter w(*c.store, options.force, report);
    for (const SeedRuleFormat& f : formats) WriteRuleFormat(w, f);
    for (const SeedSection& s : sections) {
        QList<SeedPair> values = s.values;
        // Expanded before the writer compares, so stored paths match on a later run. If the
        // program folder has changed since, the old path differs and is kept unless force is set.
        for (SeedPair& p : values) p.second = Expand(p.second, c.programFolder);
        if (s.list) w.list(s.path, values);
        else w.values(s.path, values);
    }
    // The built-in administrator's password lives only as a digest in
    // table_user; a clear copy that an older version kept beside its name goes.
    const QString clearPassword = QStringLiteral("password");
    // Done with or without force; the test keeps settingsRemoved at zero when there was nothing to
    // remove.
    if (c.store->contains(kAppMy, kLocalAdminSection, clearPassword)) {
        c.store->remove(kAppMy, kLocalAdminSection, clearPassword);
        ++report.settingsRemoved;
    }
    batch.commit();
    return report;
}

SeedReport SeedDefaults(const SeedOptions& options) {
    // Settings come first because the database step reads the administrator's name and the dbpath
    // setting from the store.
    SeedReport report = SeedSettings(options);
    const SeedReport databases = SeedDatabases(options);
    const SeedReport templates = SeedTemplates(options);
    const SeedReport logo = SeedLogo(options);
    // The settings report is the one added to, so it is not in this list; its counts would double.
    for (const SeedReport& r : {databases, templates, logo}) {
        report.settingsWritten += r.settingsWritten;
        report.settingsKept += r.settingsKept;
        report.settingsRemoved += r.settingsRemoved;
        report.created += r.created;
        report.updated += r.updated;
        report.madePrivate += r.madePrivate;
        report.notices += r.notices;
    }
    return report;
}
