// The web page window's rule (size and closing timer by the kind of page,
// the "Mess" reading that closes it) and the documentation addresses of the
// field under the editor's cursor.
#include "aids/documentation_links.h"
#include "submission/web_page_window.h"

#include <gtest/gtest.h>

namespace {

// The rule hangs on the exact title: "marc21 format" differs only in case and "RDA Toolkit " only
// by a trailing space, and both get the service window, as an empty title does.
TEST(WebPageWindow, SizeAndTimerByTitle) {
    const WebPageWindowRule documentation{12500, 8800, false};
    const WebPageWindowRule service{6000, 4000, true};
    struct Case {
        const char* title;
        WebPageWindowRule rule;
    } cases[] = {
        {"MARC21 Format", documentation}, {"RDA Toolkit", documentation},   {"删除记录请求", service},
        {"合并记录请求", service},        {"记录问题报告", service},          {"", service},
        {"marc21 format", service},       {"RDA Toolkit ", service},  // exact titles only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(WebPageRule(QString::fromUtf8(c.title)), c.rule);
    }
}

TEST(WebPageWindow, OnlyTheEndValueCloses) {
    EXPECT_TRUE(PageAsksToClose(QStringLiteral("关闭")));
    // An absent value and an empty string are separate inputs, and neither closes the page. The
    // two spaced values show that nothing is trimmed first, and "关" that a beginning of the word
    // is not enough.
    for (const std::optional<QString>& v :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral(" 关闭")),
          std::optional<QString>(QStringLiteral("关闭 ")), std::optional<QString>(QStringLiteral("关"))})
        EXPECT_FALSE(PageAsksToClose(v)) << (v ? v->toStdString() : "none");
}

class DocumentationLinks : public testing::Test {
protected:
    // The bases outlive a single test, so the defaults are put back here; otherwise the next test
    // would build its addresses on the loopback ones.
    void TearDown() override { SetDocumentationBases({}, {}); }
};

TEST_F(DocumentationLinks, PublicSitesByDefault) {
    EXPECT_TRUE(MarcDocumentationBase().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(MarcDocumentationBase().endsWith(QStringLiteral("/marc/bibliographic/bd")));
    EXPECT_TRUE(RdaToolkitBase().startsWith(QStringLiteral("https://")));
    // The base ends in "bd" without a slash, so the tag is joined straight on: "…/bd" and
    // "245.html" give "…/bd245.html".
    EXPECT_EQ(MarcFieldPageAddress("245"), MarcDocumentationBase() + "245.html");
}

TEST_F(DocumentationLinks, Addresses) {
    // Two different ports make a mix-up of the two bases visible.
    SetDocumentationBases(QStringLiteral("http://127.0.0.1:1/marc/bibliographic/bd"), QStringLiteral("http://127.0.0.1:2/"));
    EXPECT_EQ(MarcFieldPageAddress("000"), "http://127.0.0.1:1/marc/bibliographic/bdleader.html");
    EXPECT_EQ(MarcFieldPageAddress("020"), "http://127.0.0.1:1/marc/bibliographic/bd020.html");
    struct Case {
        int rowKind;
        const char* tag;
        const char* parent;
        const char* query;
    } cases[] = {
        {3, "|c", "245", "?encode=marc&rec=Bib&tag=245&subfld=c"},
        {2, "650", "", "?encode=marc&rec=Bib&tag=650"},
        {1, "", "", "?encode=marc&rec=Bib"},  // the root row: the base alone
        {0, "", "", "?encode=marc&rec=Bib"},
    };
    // A kind 3 row carries its own code in `tag` and the field in `parent`: "|c" under "245" gives
    // tag=245&subfld=c. A kind 2 row is the field itself and has no parent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(RdaToolkitAddress(c.rowKind, QString::fromUtf8(c.tag), QString::fromUtf8(c.parent)),
                  QStringLiteral("http://127.0.0.1:2/") + QString::fromUtf8(c.query));
    }
    // An empty text goes back to the public sites.
    SetDocumentationBases({}, {});
    EXPECT_TRUE(MarcDocumentationBase().startsWith(QStringLiteral("https://www.")));
}

}  // namespace
