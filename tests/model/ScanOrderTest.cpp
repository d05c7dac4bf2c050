#include "model/FolderScan.h"
#include "model/NameOrder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Names that collators order in ways no byte order does: digit runs, letter case, accents,
// punctuation, scripts beyond Latin, composed and decomposed forms.
QStringList trickyBases()
{
    return {
        QStringLiteral("IMG_9"),
        QStringLiteral("IMG_10"),
        QStringLiteral("IMG_010"),
        QStringLiteral("img_0010b"),
        QStringLiteral("2"),
        QStringLiteral("10"),
        QStringLiteral("1.5"),
        QStringLiteral("1,5"),
        QStringLiteral("abc"),
        QStringLiteral("ABC"),
        QStringLiteral("Abd"),
        QStringLiteral("é"),
        QStringLiteral("e"),
        QStringLiteral("É2"),
        QStringLiteral("e\u0301x"),
        QStringLiteral("ñandú"),
        QStringLiteral("nandu"),
        QStringLiteral("Ñu"),
        QStringLiteral("a-b"),
        QStringLiteral("a_b"),
        QStringLiteral("a b"),
        QStringLiteral("a.b"),
        QStringLiteral("(1)"),
        QStringLiteral("#1"),
        QStringLiteral("!x"),
        QStringLiteral("~z"),
        QStringLiteral("日本"),
        QStringLiteral("Ωmega"),
        QStringLiteral("ß"),
        QStringLiteral("ss"),
        QStringLiteral("ﬁn"),
        QStringLiteral("fin"),
        QStringLiteral("😀 smile"),
        QStringLiteral("Zürich 2"),
        QStringLiteral("zurich 10"),
        QStringLiteral("ø"),
        QStringLiteral("IMG 9 (2)"),
        QStringLiteral("IMG 9 (10)"),
        QStringLiteral("x\u00a0y"),
        QStringLiteral("ǅ"),
    };
}

// The folders, two of which the collator finds equal and one written with a "." step.
QStringList trickyFolders()
{
    return {
        QStringLiteral("/r/Fotos"),
        QStringLiteral("/r/fotos"),
        QStringLiteral("/r/Álbum"),
        QStringLiteral("/r/album 10"),
        QStringLiteral("/r/album 9"),
        QStringLiteral("/r/./x"),
    };
}

} // namespace

TEST(ScanOrder, ItemsComeInTheOrderOfOneCollatorOverTrickyNames)
{
    // Enough items for many slices and folders; every name its own item (one extension, and
    // names that differ only in letter case are never one item).
    QStringList paths;
    for (const QString &folder : trickyFolders()) {
        for (const QString &base : trickyBases()) {
            for (int copy = 0; copy < 3; ++copy) {
                const QString tail = copy == 0 ? QString() : QStringLiteral(" %1").arg(copy * 9);
                paths.append(folder + QLatin1Char('/') + base + tail + QStringLiteral(".jpg"));
            }
        }
    }
    std::mt19937 random(20240602);
    std::shuffle(paths.begin(), paths.end(), random);
    ASSERT_GT(paths.size(), 600);

    QList<ScanInput> inputs;
    for (const QString &path : std::as_const(paths))
        inputs.append(ScanInput { path, FileFacts { 1, std::nullopt, std::nullopt } });
    const ScanResult result = scanInputs(inputs);

    // The order one collator gives, comparing names pair by pair; ties keep the input order.
    const QCollator collator = nameCollator();
    QStringList expected = paths;
    std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
        const QFileInfo infoA(a);
        const QFileInfo infoB(b);
        const QString folderA = a.left(a.lastIndexOf(QLatin1Char('/')));
        const QString folderB = b.left(b.lastIndexOf(QLatin1Char('/')));
        const int folders = collator.compare(folderA, folderB);
        if (folders != 0)
            return folders < 0;
        return collator.compare(infoA.fileName(), infoB.fileName()) < 0;
    });
    QStringList order;
    for (const ScannedItem &item : result.items)
        order.append(item.url);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(result.folderCount, trickyFolders().size());
}

TEST(ScanOrder, AVideoNeverJoinsAStillWhoseNameEndsLikeAVideoKey)
{
    struct Case
    {
        QStringList names;
        // Each item's files by name, in display order, and whether it shares its sidecar.
        QList<QStringList> items;
        QList<bool> shared;
    };
    const Case cases[] = {
        { { "x#v.jpg", "x.mov" }, { { "x.mov" }, { "x#v.jpg" } }, { false, false } },
        { { "x.mov", "x#v.JPG", "x.jpg" }, { { "x.jpg" }, { "x.mov" }, { "x#v.JPG" } },
            { true, true, false } },
        { { "y.jpg", "y.mov", "Y.JPG" }, { { "y.jpg" }, { "Y.JPG" }, { "y.mov" } },
            { true, true, true } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char(' ')).toStdString());
        QList<ScanInput> inputs;
        for (const QString &name : c.names)
            inputs.append(ScanInput { QStringLiteral("/f/") + name, FileFacts {} });
        const ScanResult result = scanInputs(inputs);
        QList<QStringList> items;
        QList<bool> shared;
        for (const ScannedItem &item : result.items) {
            QStringList names;
            for (const QString &file : item.files)
                names.append(QFileInfo(file).fileName());
            items.append(names);
            shared.append(item.sidecarShared);
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(shared, c.shared);
        EXPECT_EQ(countItems(inputs), c.items.size());
    }
}
