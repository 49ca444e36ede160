// The start-up wiring and its undoing: after UnwireApplication every window
// kind's commands and services are as they were before WireApplication, so
// an editor opened afterwards runs none of the program's follow-ups (a
// pinyin subfield added behind a commit) and a later wiring registers them
// all again.
#include "app/app_wiring.h"
#include "authority/authority_command_registry.h"
#include "editorwindow/editor_command_registry.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/ui/search_window_services.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace {

// What the registries and services of the window kinds hold.
struct Registered {
    QStringList editor, search, authority;
    QStringList services;  // the names of the services that are set

    static Registered Now() {
        Registered r;
        r.editor = Sorted(EditorCommandRegistry().Ids());
        r.search = Sorted(SearchWindowCommandRegistry().Ids());
        r.authority = Sorted(AuthorityCommandRegistry().Ids());
        const EditorWindowServices& e = EditorServices();
        const SearchWindowServices& s = SearchWindowServicesRegistry();
        const std::pair<const char*, bool> set[] = {
            {"createDependentFields", bool(e.createDependentFields)},
            {"addPinyinSubfield", bool(e.addPinyinSubfield)},
            {"modifyNode", bool(e.modifyNode)},
            {"pickSpecialChar", bool(e.pickSpecialChar)},
            {"createFieldPinyin", bool(e.createFieldPinyin)},
            {"uploadInProgress", bool(e.uploadInProgress)},
            {"connectLinks", bool(e.connectLinks)},
            {"search endProgram", bool(s.endProgram)},
            {"search pickSpecialChar", bool(s.pickSpecialChar)},
        };
        for (const auto& [name, on] : set)
            if (on) r.services << QString::fromLatin1(name);
        return r;
    }
    static QStringList Sorted(QStringList ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST(AppWiring, UnwiringTakesBackEveryCommandAndServiceTheWiringRegistered) {
    // What a caller registered before the wiring stays its own throughout.
    EditorCommandRegistry().Register(QStringLiteral("ownCommand"), [](EditorWindowContext&) {});
    const Registered before = Registered::Now();
    ASSERT_TRUE(before.services.isEmpty()) << before.services.join(',').toStdString();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        WireApplication();
        const Registered wired = Registered::Now();
        // A command and a service of each window kind, as the program runs
        // them: the editor's data check and pinyin follow-up, the search
        // window's export and exit, the authority window's coded data.
        EXPECT_TRUE(wired.editor.contains(QStringLiteral("mnuCheckData")));
        EXPECT_TRUE(wired.editor.contains(QStringLiteral("ownCommand")));
        EXPECT_TRUE(wired.services.contains(QStringLiteral("addPinyinSubfield")));
        EXPECT_TRUE(wired.search.contains(QStringLiteral("mnuoutputdata")));
        EXPECT_TRUE(wired.services.contains(QStringLiteral("search endProgram")));
        EXPECT_TRUE(wired.authority.contains(QStringLiteral("mnueditedit")));

        UnwireApplication();
        const Registered after = Registered::Now();
        const auto text = [](const QStringList& ids) { return ids.join(' ').toStdString(); };
        EXPECT_EQ(text(after.editor), text(before.editor));
        EXPECT_EQ(text(after.search), text(before.search));
        EXPECT_EQ(text(after.authority), text(before.authority));
        EXPECT_EQ(text(after.services), text(before.services));
    }
    EditorCommandRegistry().Unregister(QStringLiteral("ownCommand"));
}

}  // namespace
