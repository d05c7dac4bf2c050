// Where the help goes: the link policy, the sections the pages must hold, the links inside the
// pages, the window following a link, and the help button.

#include "HelpTestSupport.h"

#include "settings/HelpNavigation.h"
#include "settings/HelpSections.h"
#include "settings/ui/HelpWindow.h"
#include "support/Tools.h"
#include "views/common/HelpButton.h"
#include "views/common/Symbol.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A URL and the policy it must get. Two tests go through the same table, one calling the policy
// directly and one asking the probe.
struct PolicyCase
{
    const char *url;
    HelpPolicy expected;
};

// Dots in a path are resolved before the folder is compared, so "qrc:/Ayuda/../Ayuda/teclas.html"
// stays inside and is allowed, while "qrc:/Ayuda/../AyudaVieja/index.html" leads out and is
// cancelled; percent-encoded dots and slashes do not change that outcome. Schemes ignore case, but
// the folder name does not: "HTTPS:" is external, "qrc:/ayuda" is cancelled. A qrc URL with a
// host, or without the slash after the colon, is cancelled too, as are relative and empty URLs,
// which must be resolved against a page first.
const PolicyCase kPolicyCases[] = {
    { "qrc:/Ayuda/index.html", HelpPolicy::allow },
    { "qrc:/Ayuda/index.html#exportar", HelpPolicy::allow },
    { "qrc:/Ayuda/teclas.html", HelpPolicy::allow },
    { "qrc:///Ayuda/index.html", HelpPolicy::allow },
    { "qrc:/Ayuda", HelpPolicy::allow },
    { "qrc:/Ayuda/../Ayuda/teclas.html", HelpPolicy::allow },
    { "about:blank", HelpPolicy::allow },
    { "ABOUT:blank", HelpPolicy::allow },
    { "http://example.com/", HelpPolicy::external },
    { "https://www.openstreetmap.org/copyright", HelpPolicy::external },
    { "HTTPS://example.com/", HelpPolicy::external },
    { "mailto:ayuda@example.com", HelpPolicy::external },
    // A sibling folder whose name only begins like the help's.
    { "qrc:/AyudaVieja/index.html", HelpPolicy::cancel },
    { "qrc:/Ayuda/../AyudaVieja/index.html", HelpPolicy::cancel },
    { "qrc:/Ayuda/../../etc/passwd", HelpPolicy::cancel },
    { "qrc:/Ayuda/%2E%2E/AyudaVieja/index.html", HelpPolicy::cancel },
    { "qrc:/Ayuda%2F..%2FAyudaVieja/index.html", HelpPolicy::cancel },
    { "qrc:/ayuda/index.html", HelpPolicy::cancel },
    { "qrc:/", HelpPolicy::cancel },
    { "qrc://host/Ayuda/index.html", HelpPolicy::cancel },
    { "qrc:Ayuda/index.html", HelpPolicy::cancel },
    { "file:///usr/share/Ayuda/index.html", HelpPolicy::cancel },
    { "file:///etc/passwd", HelpPolicy::cancel },
    { "javascript:alert(1)", HelpPolicy::cancel },
    { "ftp://example.com/", HelpPolicy::cancel },
    { "data:text/html,hola", HelpPolicy::cancel },
    { "index.html", HelpPolicy::cancel },
    { "", HelpPolicy::cancel },
};

// The settings panes' ids, as "settingsTab" stores them.
const char *const kSettingsPanes[] = { "general", "etiquetas", "miniaturas", "vista", "ftp",
    "archivos", "catalogo", "copia", "rendimiento", "atajos", "acerca" };

// A page of the help, laid out as the help window lays it out.
std::unique_ptr<QTextDocument> helpPage(const QString &resource)
{
    EXPECT_TRUE(HelpWindow::hasPages());
    QFile file(resource);
    // A page that is missing gives null, which the callers assert against before they use the
    // document.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(QString::fromUtf8(file.readAll()));
    return document;
}

// Every anchor name and every link of a page, as the browser reads them.
struct PageLinks
{
    // Names that a fragment such as "#exportar" can lead to; the order does not matter, just
    // whether a name is there.
    QSet<QString> anchors;
    // Targets as the page writes them, relative ones unresolved, each listed once in order of
    // appearance.
    QStringList links;
};

// Goes through the blocks of the document and, within each, through its fragments, the runs of
// text with one format. Names are gathered from both levels, links from the fragments.
PageLinks linksOf(const QTextDocument &document)
{
    PageLinks found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // An anchor before a heading names the heading's block.
        for (const QString &name : block.charFormat().anchorNames())
            found.anchors.insert(name);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString &name : format.anchorNames())
                found.anchors.insert(name);
            // A format also counts as an anchor when it has a name and no target, so the target is
            // checked as well. A link with a bold word inside is several fragments with the same
            // target, and the search in the list keeps it to one entry.
            if (format.isAnchor() && !format.anchorHref().isEmpty()
                && !found.links.contains(format.anchorHref()))
                found.links.append(format.anchorHref());
        }
    }
    return found;
}

} // namespace

TEST(HelpNavigation, PolicyTable)
{
    for (const PolicyCase &c : kPolicyCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HelpNavigation::rawValue(HelpNavigation::policy(QUrl(QString::fromUtf8(c.url)))),
            HelpNavigation::rawValue(c.expected));
    }
}

TEST(HelpNavigation, TheProbeAnswersWithThePolicyAndTheSheetSections)
{
    // All URLs go to the probe in one call, and its answer is an object keyed by the URL text
    // exactly as it was passed. The empty URL is left out here and in the loop below; PolicyTable
    // covers it.
    QStringList arguments { QStringLiteral("help"), QStringLiteral("policy") };
    for (const PolicyCase &c : kPolicyCases) {
        if (*c.url)
            arguments << QString::fromUtf8(c.url);
    }
    const ToolResult policy = runProbe(arguments);
    ASSERT_EQ(policy.exitCode, 0) << policy.err.constData();
    const QJsonObject answers = QJsonDocument::fromJson(policy.out).object();
    for (const PolicyCase &c : kPolicyCases) {
        if (*c.url) {
            EXPECT_EQ(answers.value(QString::fromUtf8(c.url)).toString(),
                HelpNavigation::rawValue(c.expected))
                << c.url;
        }
    }

    const ToolResult sections = runProbe({ QStringLiteral("help"), QStringLiteral("sections") });
    ASSERT_EQ(sections.exitCode, 0) << sections.err.constData();
    const QJsonObject table = QJsonDocument::fromJson(sections.out).object();
    // One entry for each of the 16 sheet kinds; the lines below sample four of them by name.
    EXPECT_EQ(table.size(), 16);
    EXPECT_EQ(table.value(QStringLiteral("export")).toString(), QStringLiteral("exportar"));
    EXPECT_EQ(table.value(QStringLiteral("upload")).toString(), QStringLiteral("envio-ftp"));
    EXPECT_EQ(table.value(QStringLiteral("map")).toString(), QStringLiteral("mapa-gps"));
    EXPECT_EQ(table.value(QStringLiteral("taste")).toString(), QStringLiteral("mi-gusto"));
}

TEST(HelpNavigation, EverySheetKindHasItsOwnSection)
{
    QSet<QString> sections;
    // Relies on the kinds having consecutive values from rename to taste. A kind added after taste
    // would not be visited until this bound is moved.
    for (int kind = int(SheetKind::rename); kind <= int(SheetKind::taste); ++kind) {
        const QString section = HelpSections::forSheet(SheetKind(kind));
        EXPECT_FALSE(section.isEmpty()) << kind;
        sections.insert(section);
    }
    // Sections are gathered in a set, so two kinds that shared one would make it smaller than 16.
    EXPECT_EQ(sections.size(), 16);
    EXPECT_EQ(HelpSections::sheets().size(), 16);
}

TEST(HelpNavigation, TheIndexHoldsEverySectionTheApplicationNames)
{
    const std::unique_ptr<QTextDocument> index = helpPage(HelpNavigation::indexFile());
    ASSERT_TRUE(index);
    const QSet<QString> anchors = linksOf(*index).anchors;
    QStringList expected { HelpSections::start() };
    for (const HelpSections::SheetSection &entry : HelpSections::sheets())
        expected << entry.section;
    for (const char *pane : kSettingsPanes)
        expected << HelpSections::forSettingsPane(QString::fromLatin1(pane));
    // One start section, 16 sheets and 11 settings panes. The count keeps an empty or shortened
    // table from passing the loop below unnoticed.
    ASSERT_EQ(expected.size(), 28);
    for (const QString &section : std::as_const(expected))
        EXPECT_TRUE(anchors.contains(section)) << section.toStdString();
}

TEST(HelpNavigation, EveryLinkOfThePagesLeadsSomewhere)
{
    const QStringList pages { QStringLiteral("qrc:/Ayuda/index.html"),
        QStringLiteral("qrc:/Ayuda/teclas.html") };
    int followed = 0;
    for (const QString &page : pages) {
        // QFile takes a resource as ":/Ayuda/index.html", so the path of the qrc URL is put after
        // a colon.
        const std::unique_ptr<QTextDocument> document
            = helpPage(QLatin1Char(':') + QUrl(page).path());
        ASSERT_TRUE(document) << page.toStdString();
        for (const QString &link : linksOf(*document).links) {
            SCOPED_TRACE(QString(page + QStringLiteral(" → ") + link).toStdString());
            // Resolves the link as a browser would: on index.html, "teclas.html" becomes
            // "qrc:/Ayuda/teclas.html", and "#exportar" stays on the page with that fragment.
            const QUrl target = QUrl(page).resolved(QUrl(link));
            const HelpPolicy policy = HelpNavigation::policy(target);
            EXPECT_NE(policy, HelpPolicy::cancel);
            // Links that leave the help are not opened; it is enough that the policy does not
            // cancel them.
            if (policy != HelpPolicy::allow)
                continue;
            const std::unique_ptr<QTextDocument> linked
                = helpPage(QLatin1Char(':') + target.path());
            ASSERT_TRUE(linked);
            if (target.hasFragment()) {
                // The fragment has to exist on the page it leads to, which may be a different one
                // from the page that holds the link.
                EXPECT_TRUE(linksOf(*linked).anchors.contains(target.fragment()));
            }
            ++followed;
        }
    }
    // If linksOf() found no links, the loops would pass without checking anything.
    EXPECT_GT(followed, 20);
}

TEST(HelpNavigation, TheWindowFollowsOnlyWhatThePolicyAllows)
{
    HelpWindow *window = openHelp(QStringLiteral("inicio"));
    ASSERT_NE(window, nullptr);
    QTextBrowser *browser = window->browser();
    const QUrl start = browser->source();
    // Collects the URLs of these three schemes that the window hands to the desktop.
    UrlCatcher desktop(
        { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto") });
    // Created after the window has opened, so that loading the first page is not counted.
    QSignalSpy loads(browser, &QTextBrowser::sourceChanged);

    // A link as a page would hold it, and the URL that must reach the desktop, if one does.
    struct Case
    {
        const char *link;
        const char *toDesktop; // nullptr: nothing goes to the desktop
    };
    const Case cases[] = {
        { "https://www.openstreetmap.org/copyright", "https://www.openstreetmap.org/copyright" },
        { "http://example.com/", "http://example.com/" },
        { "mailto:ayuda@example.com", "mailto:ayuda@example.com" },
        { "file:///etc/passwd", nullptr },
        { "qrc:/AyudaVieja/index.html", nullptr },
        { "../AyudaVieja/index.html", nullptr },
        { "javascript:alert(1)", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        desktop.urls.clear();
        // Emitting the signal stands in for a click and needs no such link on the page. The window
        // gets the link unresolved: "../AyudaVieja/index.html" becomes
        // "qrc:/AyudaVieja/index.html" against the current page, which the policy cancels.
        Q_EMIT browser->anchorClicked(QUrl(QString::fromUtf8(c.link)));
        const QList<QUrl> expected
            = c.toDesktop ? QList<QUrl> { QUrl(QString::fromUtf8(c.toDesktop)) } : QList<QUrl> {};
        EXPECT_EQ(desktop.urls, expected);
        // Whatever becomes of the link, the page on show must stay.
        EXPECT_EQ(browser->source(), start);
    }
    EXPECT_EQ(loads.count(), 0);

    // A section of the page on show is a jump; a page of the help is shown.
    const int top = browser->verticalScrollBar()->value();
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("#mi-gusto")));
    // The section lies further down the page, so the jump shows in the scroll bar, while the load
    // count below stays at 0.
    EXPECT_GT(browser->verticalScrollBar()->value(), top);
    EXPECT_EQ(loads.count(), 0);
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("teclas.html")));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(browser->source(), QUrl(QStringLiteral("qrc:/Ayuda/teclas.html")));
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("index.html#inicio")));
    EXPECT_EQ(browser->source(), QUrl(QStringLiteral("qrc:/Ayuda/index.html#inicio")));
    // The list was last cleared before the final case of the table, so this also covers the three
    // links followed since.
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST(HelpNavigation, TheHelpButtonOpensItsSectionFromItsDisc)
{
    HelpButton button(QStringLiteral("recortar"), QStringLiteral("Ayuda de esta ventana"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Ayuda de esta ventana (Ctrl+?)"));
    EXPECT_EQ(button.size(), QSize(24, 24));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    // Start from another page of the help, so that the click shows where it leads.
    HelpWindow *window = openHelp(QStringLiteral("inicio"));
    ASSERT_NE(window, nullptr);
    // The window now shows teclas.html and is hidden, so a later change of page or visibility must
    // come from the click on the button.
    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("teclas.html")));
    window->hide();

    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // The disc has its centre at (12, 12) and a radius of at most 12. The point (1, 1) is about
    // 15.6 away from the centre, so it is inside the square widget but outside the disc.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 0) << "the corner lies outside the disc";
    EXPECT_FALSE(window->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(window->isVisible());
    // The button must lead to its own section of the index page, although another page was on show
    // before.
    QUrl expected = HelpNavigation::indexUrl();
    expected.setFragment(QStringLiteral("recortar"));
    EXPECT_EQ(window->browser()->source(), expected);
}

TEST(HelpNavigation, TheQuestionMarkIsOneGlyphOfTheSymbolFont)
{
    const QString glyph = Symbol::glyph(QStringLiteral("questionmark"));
    ASSERT_FALSE(glyph.isEmpty());
    const QFont font = Symbol::font(32);
    // A ligature the font knows draws one glyph of the font's size; an unknown one would be
    // a row of letters.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(glyph), 40);
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter ends with this block, before the pixels of the image are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, glyph);
    }
    // Counts the pixels darker than middle grey. A narrow advance alone would also fit a blank
    // glyph, so some ink has to be there.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(ink, 30);
}
