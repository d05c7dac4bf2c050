/*
 * Checks what setting or removing a crop through AppState does to the photos in memory, to the
 * toast and to what is kept on disk. A test puts photos made from files in a temporary directory
 * into a state, calls setCrop, and then flushMarkWrites before it reads the marks file, the
 * attributes or the sidecar. Under the "xmp" storage preference the crop lives in the attributes
 * alone; otherwise the marks file holds it too. Checks that need user attributes are skipped where
 * the file system has none.
 */
#include "marks/MarksTestSupport.h"

#include "marks/CropSpec.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/Toast.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Photos of a RAW and JPEG pair each, in a folder of their own, visible in a state.
struct Folder
{
    // Declared first, so destroyed last: the photos and the state are gone before the directory's
    // destructor runs.
    TempDir dir;
    AppState state { Preferences::shared() };
    AppState::PhotoList photos;

    // Numbers the pairs from 1: a count of 2 writes IMG_1.CR3, IMG_1.JPG, IMG_2.CR3 and IMG_2.JPG,
    // and each pair becomes one photo.
    explicit Folder(int count)
    {
        for (int i = 1; i <= count; ++i) {
            photos.append(photoOf({ dir.write(QStringLiteral("IMG_%1.CR3").arg(i), "raw"),
                dir.write(QStringLiteral("IMG_%1.JPG").arg(i), "jpeg") }));
        }
        state.setPhotos(photos);
        state.setVisible(photos);
        // The book starts with an empty set of marks for the folder, so a record found there later
        // comes from the test's own calls.
        state.book().setFolderMarks(dir.path(), {});
    }
};

// Reads the marks back from the file itself, past the state and the book. Null means that the file
// carries none.
std::optional<Marks> attributeOf(const QString &file)
{
    return MarksStore::readXattr(file, MarksStore::attributeName());
}

// Only NotSupported counts as a no: a file that merely lacks the attribute still answers yes.
bool attributesSupported(const QString &file)
{
    return ExtendedAttributes::get(file, MarksStore::attributeName()).status
        != ExtendedAttributes::Status::NotSupported;
}

// Its five values all differ, so a swapped or dropped field shows in a comparison.
const CropSpec someCrop { 0.1, 0.2, 0.5, 0.6, -3.2 };

} // namespace

TEST(CropCommand, ToastsCountThePhotosAsPassed)
{
    struct Case
    {
        std::optional<CropSpec> crop;
        // How many of the folder's three photos, counted from the first, are passed to setCrop.
        int count;
        const char *toast;
    };
    // A full frame counts as a removal even with an angle of 0.005. One photo has wordings of its
    // own, while none and several share the plural with its number.
    const Case cases[] = {
        { someCrop, 1, "Recorte guardado (se aplica al exportar y al enviar)" },
        { someCrop, 3, "Recorte aplicado a 3 imágenes" },
        { someCrop, 0, "Recorte aplicado a 0 imágenes" },
        { std::nullopt, 1, "Recorte quitado" },
        { CropSpec { 0, 0, 1, 1, 0.005 }, 1, "Recorte quitado" },
        { std::nullopt, 3, "Recorte quitado de 3 imágenes" },
        { CropSpec {}, 0, "Recorte quitado de 0 imágenes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toast);
        Folder folder(3);
        // Each photo starts with a crop, so a removal has something to remove and a photo beyond
        // the count can be seen to keep its own.
        for (const std::shared_ptr<Photo> &photo : folder.photos)
            photo->setCrop(CropSpec { 0.3, 0.3, 0.3, 0.3, 0 });
        // A count of 0 passes an empty list, and the command still has to raise its toast.
        folder.state.setCrop(c.crop, folder.photos.mid(0, c.count));
        flushMarkWrites();
        ASSERT_TRUE(folder.state.toast());
        EXPECT_EQ(folder.state.toast()->message, QString::fromUtf8(c.toast));
        // An identity crop must be kept as no crop at all, exactly like a null one.
        const std::optional<CropSpec> stored
            = c.crop && !c.crop->isIdentity() ? c.crop : std::nullopt;
        for (int i = 0; i < 3; ++i) {
            // With a count of 1, photo 0 must hold the new value and photos 1 and 2 their 0.3
            // frame.
            const std::optional<CropSpec> expected
                = i < c.count ? stored : CropSpec { 0.3, 0.3, 0.3, 0.3, 0 };
            EXPECT_EQ(folder.photos.at(i)->crop(), expected) << "photo " << i;
        }
    }
}

TEST(CropCommand, OfflinePhotosAreLeftAloneButCounted)
{
    Folder folder(2);
    folder.photos.at(1)->setOffline(true);
    folder.state.setCrop(someCrop, folder.photos);
    flushMarkWrites();
    EXPECT_EQ(folder.photos.at(0)->crop(), someCrop);
    EXPECT_EQ(folder.photos.at(1)->crop(), std::nullopt);
    EXPECT_EQ(folder.state.toast()->message, QStringLiteral("Recorte aplicado a 2 imágenes"));
    for (const QString &file : folder.photos.at(1)->files())
        EXPECT_EQ(attributeOf(file), std::nullopt);
}

TEST(CropCommand, FolderStorageKeepsTheCropInTheMarksFileAndTheAttributes)
{
    Folder folder(1);
    const std::shared_ptr<Photo> photo = folder.photos.first();
    // A second mark beside the crop, to show that storing or removing the crop carries the rating
    // along.
    photo->setRating(4);
    folder.state.setCrop(someCrop, { photo });
    flushMarkWrites();
    const QJsonObject file
        = QJsonDocument::fromJson(folder.dir.read(QStringLiteral(".kavlo.json"))).object();
    // Both files of the pair share one record, under their common name in lower case without the
    // extension.
    const QJsonObject record
        = file.value(QStringLiteral("marks")).toObject().value(QStringLiteral("img_1")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("r")).toInt(), 4);
    EXPECT_EQ(CropSpec::fromJson(record.value(QStringLiteral("k"))), someCrop);
    if (!attributesSupported(photo->files().first()))
        GTEST_SKIP() << "no user attributes here";
    for (const QString &path : photo->files()) {
        const std::optional<Marks> marks = attributeOf(path);
        ASSERT_TRUE(marks);
        EXPECT_EQ(marks->k, someCrop);
        EXPECT_EQ(marks->r, 4);
    }

    // Removing the crop takes "k" away and keeps the rating.
    folder.state.setCrop(std::nullopt, { photo });
    flushMarkWrites();
    for (const QString &path : photo->files()) {
        const std::optional<Marks> marks = attributeOf(path);
        ASSERT_TRUE(marks);
        EXPECT_EQ(marks->k, std::nullopt);
        EXPECT_EQ(marks->r, 4);
    }
    // The folder has a single photo, so the quoted key may not occur anywhere in the text.
    EXPECT_FALSE(folder.dir.read(QStringLiteral(".kavlo.json")).contains("\"k\""));
}

TEST(CropCommand, XmpStorageKeepsTheCropOnlyInTheAttributes)
{
    // Named, so that it lasts until the end of the test; an unnamed temporary would be gone after
    // this line.
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    Folder folder(1);
    const std::shared_ptr<Photo> photo = folder.photos.first();
    photo->setRating(2);
    folder.state.setCrop(someCrop, { photo });
    flushMarkWrites();
    EXPECT_FALSE(QFile::exists(folder.dir.filePath(QStringLiteral(".kavlo.json"))));
    if (!attributesSupported(photo->files().first()))
        GTEST_SKIP() << "no user attributes here";
    for (const QString &path : photo->files()) {
        const ExtendedAttributes::Value value
            = ExtendedAttributes::get(path, MarksStore::attributeName());
        ASSERT_TRUE(value.isOk());
        // The raw text is compared, so the order of the keys and the way the numbers are printed
        // are checked too.
        EXPECT_EQ(value.data, R"({"r":2,"k":{"x":0.1,"y":0.2,"w":0.5,"h":0.6,"angle":-3.2}})");
    }
    const QString sidecar = folder.dir.filePath(QStringLiteral("IMG_1.xmp"));
    ASSERT_TRUE(QFile::exists(sidecar));
    EXPECT_EQ(folder.state.toast()->message,
        QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)"));
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    // With -j exiftool prints an array with one object for each file, and -n leaves values as
    // plain numbers, so the first object holds this sidecar's tags.
    const ToolResult read = runTool(
        QStringLiteral("exiftool"), { QStringLiteral("-j"), QStringLiteral("-n"), sidecar });
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const QJsonObject tags = QJsonDocument::fromJson(read.out).array().first().toObject();
    EXPECT_EQ(tags.value(QStringLiteral("Rating")).toInt(), 2);
    for (const QString &key : tags.keys())
        EXPECT_FALSE(key.contains(QStringLiteral("Crop"), Qt::CaseInsensitive))
            << key.toStdString();
}

// A file system without user attributes (a FAT card, many network mounts) cannot keep a crop
// when marks go to sidecars: the user is told instead of reading "Recorte guardado".
TEST(CropCommand, AnAttributeThatCannotBeWrittenIsToldInXmpStorage)
{
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    TempDir dir;
    const QString target = dir.write(QStringLiteral("elsewhere/IMG_1.JPG"), "jpeg");
    // Linux keeps no user attributes on a symbolic link: writing one fails as on such a disk.
    const QString link = dir.filePath(QStringLiteral("IMG_1.JPG"));
    ASSERT_TRUE(QFile::link(target, link));
    // Asked of the target, because the link is the one that has to fail.
    if (!attributesSupported(target))
        GTEST_SKIP() << "no user attributes here";
    const std::shared_ptr<Photo> photo = photoOf({ link });
    ASSERT_TRUE(photo);
    AppState state { Preferences::shared() };
    state.setPhotos({ photo });
    state.setVisible({ photo });
    // Has to be in place before the failing write, whose error reaches the toast by this route.
    state.installMarksErrorRoute();
    state.setCrop(someCrop, { photo });
    flushMarkWrites();
    // The error may arrive after the flush has returned, with no toast or another text showing
    // until then.
    ASSERT_TRUE(waitUntil([&] {
        return state.toast()
            && state.toast()->message
            == QStringLiteral("No se ha podido guardar el recorte: este disco no admite "
                              "atributos extendidos");
    }));
    // The store is shared by the process and outlives the local state, so the callback is cleared
    // before the state goes.
    MarksStore::shared().setOnError({});
}

TEST(CropCommand, AnAttributeThatCannotBeWrittenIsSilentWithTheMarksFile)
{
    TempDir dir;
    const QString target = dir.write(QStringLiteral("elsewhere/IMG_1.JPG"), "jpeg");
    const QString link = dir.filePath(QStringLiteral("IMG_1.JPG"));
    ASSERT_TRUE(QFile::link(target, link));
    const std::shared_ptr<Photo> photo = photoOf({ link });
    ASSERT_TRUE(photo);
    AppState state { Preferences::shared() };
    state.setPhotos({ photo });
    state.setVisible({ photo });
    state.book().setFolderMarks(dir.path(), {});
    state.installMarksErrorRoute();
    state.setCrop(someCrop, { photo });
    flushMarkWrites();
    // Gives a queued error its turn, so a toast it raised would already have replaced the one
    // checked next.
    QCoreApplication::processEvents();
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)"));
    // The crop is kept here despite the failed attribute, so the user has lost nothing.
    EXPECT_TRUE(dir.read(QStringLiteral(".kavlo.json")).contains("\"k\""));
    MarksStore::shared().setOnError({});
}
