#include "model/AppState.h"

#include "model/FacetGroup.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/SearchQuery.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include "MetaTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>

using MetaTest::namesOf;

namespace {

constexpr double kLast = std::numeric_limits<double>::max();

PhotoMeta shot(
    const QString &model, const QString &lens, double aperture, const QStringList &keywords = {})
{
    PhotoMeta meta;
    meta.model = model;
    if (!lens.isEmpty())
        meta.lens = lens;
    meta.aperture = aperture;
    meta.keywords = keywords;
    return meta;
}

struct MetaPhotoState
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    AppState::PhotoList photos;

    // Photos p0, p1... with the given metadata, all shown.
    void load(const QList<PhotoMeta> &metas, const QStringList &extraFiles = {})
    {
        for (const PhotoMeta &meta : metas) {
            const QString url = QStringLiteral("/f/p%1.jpg").arg(photos.size());
            QStringList files { url };
            if (photos.isEmpty())
                files += extraFiles;
            auto photo = MetaTest::makePhoto({ url, files });
            photo->applyMeta(meta, 0);
            photos.append(photo);
        }
        state.setPhotos(photos);
        state.setVisible(photos);
    }
};

QList<FacetCount> counts(std::initializer_list<std::tuple<const char *, double, int>> rows)
{
    QList<FacetCount> list;
    for (const auto &[label, order, count] : rows)
        list.append({ { QString::fromUtf8(label), order }, count });
    return list;
}

} // namespace

TEST(FacetCounts, ValuesCountedAndListedInDisplayOrder)
{
    MetaPhotoState f;
    f.load({ shot("Z 6", "50mm", 8, { "boda", "Lugo" }), shot("EOS R5", "", 2.8, { "boda" }),
               shot("Z 6", "24-70", 11), shot("EOS R5", "50mm", 2.8, { "lugo" }),
               shot("Z 6", "50mm", 8) },
        { "/f/p0.NEF" });
    // Text facets: most frequent first, equal counts by name, no data last.
    EXPECT_EQ(f.state.facetCounts(Facet::camera), counts({ { "Z 6", 0, 3 }, { "EOS R5", 0, 2 } }));
    EXPECT_EQ(f.state.facetCounts(Facet::lens),
        counts({ { "50mm", 0, 3 }, { "24-70", 0, 1 }, { "(sin dato)", kLast, 1 } }));
    // Letter case does not separate values in the order, only in the count.
    EXPECT_EQ(f.state.facetCounts(Facet::keywords),
        counts({ { "boda", 0, 2 }, { "Lugo", 0, 1 }, { "lugo", 0, 1 },
            { "(sin palabras clave)", kLast, 2 } }));
    // Ordered facets: along their scale.
    EXPECT_EQ(f.state.facetCounts(Facet::aperture),
        counts({ { "f/2.8", 2.8, 2 }, { "f/8", 8, 2 }, { "f/11", 11, 1 } }));
    // A RAW and JPEG pair counts under each type.
    EXPECT_EQ(f.state.facetCounts(Facet::type), counts({ { "NEF", 0, 1 }, { "JPG", 1, 5 } }));
    // With no filter, single-valued facets add up to the photos read.
    for (const Facet facet : { Facet::camera, Facet::lens, Facet::aperture, Facet::day }) {
        int total = 0;
        for (const FacetCount &count : f.state.facetCounts(facet))
            total += count.count;
        EXPECT_EQ(total, 5) << Facets::rawValue(facet).toStdString();
    }
    // A photo whose metadata is not read counts nowhere.
    f.photos.append(MetaTest::makePhoto({ "/f/unread.jpg" }));
    f.state.setPhotos(f.photos);
    EXPECT_EQ(f.state.facetCounts(Facet::camera), counts({ { "Z 6", 0, 3 }, { "EOS R5", 0, 2 } }));
}

// Values are counted by their label: photos of slightly different sizes share the label "24 MP"
// with orders of their own, and are one line of the list, placed by the first photo's order.
TEST(FacetCounts, OneLabelIsOneLineWhateverItsOrder)
{
    MetaPhotoState f;
    QList<PhotoMeta> metas;
    for (const QSize size : { QSize(6000, 4000), QSize(4000, 3000), QSize(6024, 4016) }) {
        PhotoMeta meta = shot("Z 6", "50mm", 8);
        meta.width = size.width();
        meta.height = size.height();
        metas.append(meta);
    }
    f.load(metas);
    EXPECT_EQ(
        f.state.facetCounts(Facet::megapixels), counts({ { "12 MP", 12, 1 }, { "24 MP", 24, 2 } }));
    f.state.toggleFacetValue(Facet::megapixels, QStringLiteral("24 MP"));
    EXPECT_EQ(namesOf(f.state.visible()), QStringList({ "p0.jpg", "p2.jpg" }));
}

// A shoot larger than one thread's share is taken for counting in several parts at once: every
// photo counts once, with its own values and its own verdict on the rest of the filter; an
// advanced search in the filter, matched on one thread, gives the same counts.
TEST(FacetCounts, ALargeShootCountsEveryPhotoOnce)
{
    MetaPhotoState f;
    constexpr int count = 20001;
    QList<PhotoMeta> metas;
    for (int i = 0; i < count; ++i)
        metas.append(shot(i % 3 == 0 ? "Z 6" : "EOS R5", i % 2 == 0 ? "50mm" : "24-70", 8));
    f.load(metas);
    for (int i = 0; i < count; i += 5)
        f.photos.at(i)->setRating(3);
    // Rated photos: every fifth, 4001; of those, i % 3 == 0 for every fifteenth (1334).
    PhotoFilter rated;
    rated.minRating = 1;
    SearchRule lens = SearchRule::forField(SearchField::lens);
    lens.op = SearchOp::contains;
    lens.text = QStringLiteral("50");
    PhotoFilter ratedFifty = rated;
    ratedFifty.advanced = SearchQuery();
    ratedFifty.advanced->rules = { lens };
    // Of the rated photos, the even ones carry the 50mm: every tenth (2001), and every
    // thirtieth (667) is also a Z 6.
    const struct
    {
        const char *name;
        PhotoFilter filter;
        QList<FacetCount> cameras;
    } cases[] = {
        { "no filter", PhotoFilter(), counts({ { "EOS R5", 0, 13334 }, { "Z 6", 0, 6667 } }) },
        { "rated", rated, counts({ { "EOS R5", 0, 2667 }, { "Z 6", 0, 1334 } }) },
        { "rated, advanced search", ratedFifty,
            counts({ { "EOS R5", 0, 1334 }, { "Z 6", 0, 667 } }) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.state.applyFilter(c.filter);
        EXPECT_EQ(f.state.facetCounts(Facet::camera), c.cameras);
    }
}

TEST(FacetCounts, TickingAValueKeepsItsFacetWholeAndNarrowsTheOthers)
{
    MetaPhotoState f;
    f.load({ shot("Z 6", "50mm", 8), shot("EOS R5", "35mm", 2.8), shot("Z 6", "24-70", 11),
        shot("EOS R5", "35mm", 2.8) });
    f.state.toggleFacetValue(Facet::camera, QStringLiteral("Z 6"));
    EXPECT_EQ(f.state.filter().meta.value(Facet::camera), QSet<QString> { "Z 6" });
    EXPECT_EQ(namesOf(f.state.visible()), QStringList({ "p0.jpg", "p2.jpg" }));
    EXPECT_EQ(f.state.facetCounts(Facet::camera), counts({ { "EOS R5", 0, 2 }, { "Z 6", 0, 2 } }));
    EXPECT_EQ(f.state.facetCounts(Facet::lens), counts({ { "24-70", 0, 1 }, { "50mm", 0, 1 } }));

    // A second value of the same facet widens the view again.
    f.state.toggleFacetValue(Facet::camera, QStringLiteral("EOS R5"));
    EXPECT_EQ(f.state.visible().size(), 4);

    // A ticked value that no photo has stays listed last with 0, and can be unticked.
    f.state.toggleFacetValue(Facet::lens, QStringLiteral("600mm"));
    EXPECT_TRUE(f.state.visible().isEmpty());
    EXPECT_EQ(f.state.facetCounts(Facet::lens),
        counts({ { "35mm", 0, 2 }, { "24-70", 0, 1 }, { "50mm", 0, 1 }, { "600mm", kLast, 0 } }));
    f.state.toggleFacetValue(Facet::lens, QStringLiteral("600mm"));
    EXPECT_FALSE(f.state.filter().meta.contains(Facet::lens));

    // Unticking the last value of a facet removes its entry: nothing restricts any more.
    f.state.toggleFacetValue(Facet::camera, QStringLiteral("Z 6"));
    f.state.toggleFacetValue(Facet::camera, QStringLiteral("EOS R5"));
    EXPECT_TRUE(f.state.filter().meta.isEmpty());
    EXPECT_FALSE(f.state.filter().isActive());
    EXPECT_EQ(f.state.visible().size(), 4);
}

TEST(FacetCounts, OtherFilesOfTheFolderJoinTheTypeList)
{
    MetaPhotoState f;
    f.load({ shot("Z 6", "", 8), shot("Z 6", "", 8) });
    f.state.setOtherFiles({ "/f/notes.txt", "/f/README", "/f/b.TXT", "/f/clip.PDF" });
    const QList<FacetCount> withoutThem = counts({ { "JPG", 1, 2 } });
    EXPECT_EQ(f.state.facetCounts(Facet::type), withoutThem);

    f.preferences.setValue(QStringLiteral("gridOtherFiles"), true);
    EXPECT_EQ(f.state.facetCounts(Facet::type),
        counts({ { "JPG", 1, 2 }, { "PDF", 1e6, 1 }, { "Sin extensión", 1e6, 1 },
            { "TXT", 1e6, 2 } }));
    // Other facets do not count them, and a filter does not hide them.
    EXPECT_EQ(f.state.facetCounts(Facet::camera), counts({ { "Z 6", 0, 2 } }));
    f.state.toggleFacetValue(Facet::camera, QStringLiteral("EOS R5"));
    EXPECT_EQ(f.state.facetCounts(Facet::type),
        counts({ { "PDF", 1e6, 1 }, { "Sin extensión", 1e6, 1 }, { "TXT", 1e6, 2 } }));

    for (const BrowseMode mode : { BrowseMode::tree, BrowseMode::results }) {
        f.state.setBrowseMode(mode);
        EXPECT_TRUE(f.state.facetCounts(Facet::type).isEmpty());
    }
}

TEST(FacetCounts, SelectingByAValue)
{
    MetaPhotoState f;
    f.load({ shot("Z 6", "", 8), shot("EOS R5", "", 2.8), shot("Z 6", "", 11),
        shot("EOS R5", "", 2.8), shot("X-T5", "", 4) });
    PhotoFilter hideX;
    hideX.meta[Facet::camera] = { "Z 6", "EOS R5" };
    f.state.applyFilter(hideX);
    f.state.setCurrentIndex(3);

    // Only visible photos count.
    f.state.selectByFacetValue(Facet::camera, QStringLiteral("X-T5"), false);
    ASSERT_TRUE(f.state.toast());
    EXPECT_EQ(f.state.toast()->message, QStringLiteral("Ninguna imagen visible con ese valor"));
    EXPECT_TRUE(f.state.selection().isEmpty());

    // One photo: the count agrees with its noun.
    f.state.selectByFacetValue(Facet::aperture, QStringLiteral("f/11"), false);
    EXPECT_EQ(f.state.selection(), QSet<QUuid>({ f.photos.at(2)->id() }));
    EXPECT_EQ(f.state.toast()->message, QStringLiteral("1 seleccionada"));

    // Instead of the selection: the first selected photo becomes current.
    f.state.selectByFacetValue(Facet::camera, QStringLiteral("EOS R5"), false);
    EXPECT_EQ(f.state.selection(), QSet<QUuid>({ f.photos.at(1)->id(), f.photos.at(3)->id() }));
    EXPECT_EQ(f.state.currentIndex(), 1);
    EXPECT_EQ(f.state.anchorIndex(), 1);
    EXPECT_EQ(f.state.toast()->message, QStringLiteral("2 seleccionadas"));

    // Added to it: the current photo stays, the toast counts the whole selection.
    f.state.setCurrentIndex(3);
    f.state.setAnchorIndex(2);
    f.state.selectByFacetValue(Facet::aperture, QStringLiteral("f/8"), true);
    EXPECT_EQ(f.state.selection().size(), 3);
    EXPECT_EQ(f.state.currentIndex(), 3);
    EXPECT_EQ(f.state.anchorIndex(), 2);
    EXPECT_EQ(f.state.toast()->message, QStringLiteral("3 seleccionadas"));

    // Refused silently while a sheet is open.
    f.state.setActiveSheet(SheetKind::rename);
    f.state.selectByFacetValue(Facet::camera, QStringLiteral("Z 6"), false);
    EXPECT_EQ(f.state.selection().size(), 3);
    EXPECT_EQ(f.state.toast()->message, QStringLiteral("3 seleccionadas"));
}

TEST(FacetCounts, ThePanelDescribesTheSelectionOrTheCurrentPhoto)
{
    MetaPhotoState f;
    f.load({ shot("A", "", 8), shot("B", "", 8), shot("C", "", 8) });
    f.state.setCurrentIndex(1);
    EXPECT_EQ(namesOf(f.state.infoTargets()), QStringList { "p1.jpg" });
    f.state.setSelection({ f.photos.at(2)->id(), f.photos.at(0)->id() });
    EXPECT_EQ(namesOf(f.state.infoTargets()), QStringList({ "p0.jpg", "p2.jpg" }));
    f.state.setMode(ViewMode::preview);
    EXPECT_EQ(namesOf(f.state.infoTargets()), QStringList { "p1.jpg" });
    f.state.setCurrentIndex(7);
    EXPECT_TRUE(f.state.infoTargets().isEmpty());
    f.state.setMode(ViewMode::grid);
    f.state.setSelection({});
    EXPECT_TRUE(f.state.infoTargets().isEmpty());
}
