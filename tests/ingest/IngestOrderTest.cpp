// The three steps that order a card's files (gathered by group key, each group by extension,
// the groups by shooting order) and the import sheet's starting size.

#include "support/Tools.h"

#include "ingest/IngestItem.h"
#include "ingest/IngestPlan.h"
#include "ingest/IngestSheetSize.h"
#include "ingest/ui/IngestSheet.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QDialog>

#include <QGuiApplication>
#include <QScreen>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The key is the whole path without its extension, in lower case: A.CR3 and a.xmp both give
// /media/card/dcim/100canon/a. A dot counts only after the last slash, so a name without an
// extension, such as IMG_1, keeps its full path as key.
IngestItem itemAt(const QString &path, qint64 seconds = 0)
{
    IngestItem made;
    made.url = QStringLiteral("/media/card/DCIM/100CANON/") + path;
    made.date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const qsizetype dot = made.url.lastIndexOf(QLatin1Char('.'));
    made.groupKey
        = (dot > made.url.lastIndexOf(QLatin1Char('/')) ? made.url.first(dot) : made.url).toLower();
    return made;
}

// Lists the names in the group's current order, so a comparison checks the order as well as the
// members.
QStringList namesOf(const IngestGroup &group)
{
    QStringList names;
    for (const IngestItem &file : group)
        names.append(file.fileName());
    return names;
}

TEST(IngestOrder, GroupsByKeyInTheOrderKeysAreMet)
{
    EXPECT_TRUE(IngestItem::groupByKey(QList<IngestItem>()).isEmpty());

    const IngestItem a = itemAt(QStringLiteral("A.JPG"));
    const IngestItem b = itemAt(QStringLiteral("B.JPG"));
    const QList<IngestGroup> two = IngestItem::groupByKey({ a, b });
    EXPECT_EQ(two, (QList<IngestGroup> { { a }, { b } }));

    const IngestItem cr3 = itemAt(QStringLiteral("A.CR3"));
    const IngestItem xmp = itemAt(QStringLiteral("a.xmp"));
    const QList<IngestGroup> one = IngestItem::groupByKey({ a, cr3, xmp });
    EXPECT_EQ(one, (QList<IngestGroup> { { a, cr3, xmp } }));

    // B comes first because its key is met first, not by name. Within each group the files stay in
    // order of arrival, so JPG still precedes CR3 here; sorting by extension is a separate step.
    const QList<IngestGroup> mixed
        = IngestItem::groupByKey({ b, a, cr3, itemAt(QStringLiteral("B.CR3")) });
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_EQ(
        namesOf(mixed.at(0)), (QStringList { QStringLiteral("B.JPG"), QStringLiteral("B.CR3") }));
    EXPECT_EQ(
        namesOf(mixed.at(1)), (QStringList { QStringLiteral("A.JPG"), QStringLiteral("A.CR3") }));
}

TEST(IngestOrder, SortsByRawExtension)
{
    struct Case
    {
        QStringList input;
        QStringList sorted;
    };
    // Extensions compare as written, without folding case: "CR3" < "JPG" < "cr3", since C is 0x43,
    // J is 0x4A and c is 0x63. A name without an extension counts as having an empty one and goes
    // first.
    const Case cases[] = {
        { { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_1.CR3") },
            { QStringLiteral("IMG_1.CR3"), QStringLiteral("IMG_1.JPG") } },
        { { QStringLiteral("IMG_1.cr3"), QStringLiteral("IMG_1.JPG") },
            { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_1.cr3") } },
        { { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_1.cr3") },
            { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_1.cr3") } },
        { { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_1"), QStringLiteral("IMG_1.CR3") },
            { QStringLiteral("IMG_1"), QStringLiteral("IMG_1.CR3"), QStringLiteral("IMG_1.JPG") } },
        // Equal extensions keep their order: the sort is stable.
        { { QStringLiteral("b.JPG"), QStringLiteral("a.CR3"), QStringLiteral("a.JPG") },
            { QStringLiteral("a.CR3"), QStringLiteral("b.JPG"), QStringLiteral("a.JPG") } },
        // Code points, not UTF-16 units: U+1F600 (surrogates) after U+FFFD.
        { { QStringLiteral("x.\U0001F600"), QStringLiteral("x.\uFFFD") },
            { QStringLiteral("x.\uFFFD"), QStringLiteral("x.\U0001F600") } },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.input.join(QLatin1Char(' ')).toStdString());
        IngestGroup group;
        for (const QString &name : testCase.input)
            group.append(itemAt(name));
        IngestItem::sortByExtension(group);
        EXPECT_EQ(namesOf(group), testCase.sorted);
    }
}

TEST(IngestOrder, SortsGroupsByEarliestDateThenFirstName)
{
    // The group's earliest file is its second one, so the date that counts is 50 and not the 300
    // of its first file. That puts it before the groups dated 100 in spite of its name here.
    const IngestGroup late { itemAt(QStringLiteral("A.JPG"), 300),
        itemAt(QStringLiteral("A.CR3"), 50) };
    const IngestGroup early { itemAt(QStringLiteral("B.JPG"), 100) };
    const IngestGroup sameDateB { itemAt(QStringLiteral("D.JPG"), 100) };
    const IngestGroup sameDateC { itemAt(QStringLiteral("C.JPG"), 100) };
    EXPECT_TRUE(IngestItem::groupOrder(late, early));
    EXPECT_FALSE(IngestItem::groupOrder(early, late));
    // Both groups are dated 100, so the first file's name decides: C.JPG before D.JPG.
    EXPECT_TRUE(IngestItem::groupOrder(sameDateC, sameDateB));
    EXPECT_FALSE(IngestItem::groupOrder(sameDateB, sameDateC));
    // A group must not come before itself; the standard sorting algorithms require such a strict
    // order.
    EXPECT_FALSE(IngestItem::groupOrder(early, early));
    // An empty group counts as the distant past.
    EXPECT_TRUE(IngestItem::groupOrder({}, late));
    EXPECT_FALSE(IngestItem::groupOrder(late, {}));

    // Two groups the order cannot separate (same date, same first name in other folders) keep
    // their order.
    IngestGroup twin = early;
    // The name is the same and only the folder differs. Since twin enters the list ahead of early,
    // it must stay ahead; comparing whole paths would put 100CANON first and swap them.
    twin.first().url = QStringLiteral("/media/card/DCIM/101CANON/B.JPG");
    QList<IngestGroup> groups { sameDateB, twin, early, late, sameDateC };
    IngestItem::sortGroups(groups);
    // The date 50 leads, then the four groups dated 100 follow by first name: B, B, C, D.
    EXPECT_EQ(groups, (QList<IngestGroup> { late, twin, early, sameDateC, sameDateB }));

    // The same steps over pointers, as the plan runs them.
    QList<QList<const IngestItem *>> pointed { { &sameDateB.first() }, { &twin.first() },
        { &early.first() }, { &late.last(), &late.first() } };
    IngestItem::sortGroups(pointed);
    // Pointers compare by address, so this checks that the very same items were moved about and
    // not equal copies. The files inside the first group keep their order, as sorting groups does
    // not touch what is in them.
    EXPECT_EQ(pointed,
        (QList<QList<const IngestItem *>> { { &late.last(), &late.first() }, { &twin.first() },
            { &early.first() }, { &sameDateB.first() } }));
    IngestItem::sortByExtension(pointed.first());
    EXPECT_EQ(pointed.first(), (QList<const IngestItem *> { &late.last(), &late.first() }));

    // orderedIngestGroups is the three steps in a row.
    const QList<IngestItem> items { early.first(), late.first(), late.last(), sameDateB.first() };
    // Grouping meets B, A and D in that order. Sorting by extension then puts A.CR3 before A.JPG,
    // and the dates put A (50) ahead of B and D (both 100), which their names separate.
    const QList<IngestGroup> ordered = orderedIngestGroups(items);
    EXPECT_EQ(ordered, (QList<IngestGroup> { { late.last(), late.first() }, early, sameDateB }));
}

TEST(IngestOrder, SheetStartsAtASizeForItsScreen)
{
    struct Case
    {
        std::optional<QSize> frame;
        QSize size;
        // Marks the cases that are also run through the probe program, one with a screen and one
        // without.
        bool probe = false;
    };
    // The expected heights are the frame's less 70, held between 680 and 940: 875 gives 805, 1010
    // gives 940, 1415 is cut to 940, and 700 would give 630 and is raised to 680. Widths stay
    // between 980 and 1340. A missing frame has a size of its own, 1340 by 830, unlike a frame of
    // zero size, which gets the least size.
    const Case cases[] = {
        { QSize(1440, 875), QSize(1340, 805), true },
        { QSize(2560, 1415), QSize(1340, 940) },
        { QSize(1024, 700), QSize(980, 680) },
        { std::nullopt, QSize(1340, 830), true },
        { QSize(1060, 1010), QSize(980, 940) },
        { QSize(0, 0), QSize(980, 680) },
    };
    for (const Case &testCase : cases) {
        // A trace of -1 stands for the case without a frame.
        SCOPED_TRACE(testCase.frame ? testCase.frame->width() : -1);
        EXPECT_EQ(ingestSheetSize(testCase.frame), testCase.size);
        if (!testCase.probe)
            continue;

        QStringList arguments { QStringLiteral("ingest"), QStringLiteral("sheetsize") };
        // Leaving the size argument out is how the probe is told that there is no screen.
        if (testCase.frame) {
            arguments.append(
                QStringLiteral("%1x%2").arg(testCase.frame->width()).arg(testCase.frame->height()));
        }
        const ToolResult probed = runProbe(arguments);
        // Fatal, because the output of a failed run is not worth parsing; the probe's error text
        // goes into the message.
        ASSERT_EQ(probed.exitCode, 0) << probed.err.toStdString();
        const QJsonObject size = QJsonDocument::fromJson(probed.out).object();
        EXPECT_EQ(size.value(QStringLiteral("width")).toInt(), testCase.size.width());
        EXPECT_EQ(size.value(QStringLiteral("height")).toInt(), testCase.size.height());
    }
}

TEST(IngestOrder, SheetTakesThePrimaryScreenWithoutAFocusWindow)
{
    // With a focused window the default size might follow that window's screen, so the test first
    // makes sure there is none.
    ASSERT_FALSE(QGuiApplication::focusWindow());
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // Never taller than the screen: the offscreen screen is lower than the sheet's least height.
    const QSize available = screen->availableGeometry().size();
    const QSize designed = ingestSheetSize(available);
    // Only the height is limited to the screen; the width stays as designed even where the screen
    // is narrower.
    EXPECT_EQ(IngestSheet::defaultSize(),
        QSize(designed.width(), std::min(designed.height(), available.height())));
    // The sheet is declared last and so destroyed first, while the state and dialog it was given
    // still exist. It must have its default size from construction, as nothing here shows the
    // dialog.
    AppState state(Preferences::shared());
    QDialog dialog;
    IngestSheet sheet(state, dialog);
    EXPECT_EQ(sheet.size(), IngestSheet::defaultSize());
}

} // namespace
