// Sidecars other tools name after a photo's whole file name ("IMG_1.CR2.xmp"): a folder's scan
// finds them, the marks are read from the photo's one sidecar and written to every sidecar of the
// photo, and no second sidecar is made beside them.

#include "MarksTestSupport.h"

#include "marks/ColorClass.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A sidecar as another tool leaves it: its stars and its colour label.
QByteArray foreignSidecar(int rating, const char *label)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
                      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "  <rdf:Description rdf:about=\"\"\n"
                      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                      "    xmp:Rating=\"")
        + QByteArray::number(rating) + "\"\n    xmp:Label=\"" + label
        + "\"/>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

QStringList sortedNamesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral(".kavlo.json"));
    return names;
}

QStringList pathsIn(const TempDir &dir)
{
    QStringList paths;
    for (const QString &name : sortedNamesIn(dir.path()))
        paths.append(dir.filePath(name));
    return paths;
}

QStringList namesOf(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names;
}

// Stars and label exiftool reads from a sidecar.
QPair<int, QString> exiftoolMarks(const QString &file)
{
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-XMP:Rating"),
            QStringLiteral("-XMP:Label"), file });
    const QJsonObject tags = QJsonDocument::fromJson(result.out).array().first().toObject();
    return { tags.value(QStringLiteral("Rating")).toInt(-100),
        tags.value(QStringLiteral("Label")).toString() };
}

struct SidecarNamesCase
{
    const char *name;
    // The folder: files and their bytes (sidecars from foreignSidecar()).
    QList<QPair<QString, QByteArray>> files;
    QString sidecar;
    // Every sidecar the marks reach: `sidecar`, then the others of the photo.
    QStringList written;
    // The marks the photo shows after the load.
    int rating;
    ColorClass color;
};

} // namespace

TEST(XMPSidecarNames, ASidecarNamedAfterTheWholeFileNameIsThePhotosOnlyOne)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    const QList<SidecarNamesCase> cases {
        { "a RAW file's sidecar named after it",
            { { "IMG_1.CR2", "raw" }, { "IMG_1.CR2.xmp", foreignSidecar(4, "Red") } },
            "IMG_1.CR2.xmp", { "IMG_1.CR2.xmp" }, 4, ColorClass::c1 },
        { "in other letter case",
            { { "IMG_1.cr2", "raw" }, { "IMG_1.cr2.XMP", foreignSidecar(4, "Red") } },
            "IMG_1.cr2.XMP", { "IMG_1.cr2.XMP" }, 4, ColorClass::c1 },
        { "a pair's sidecar named after its JPEG",
            { { "IMG_1.CR2", "raw" }, { "IMG_1.JPG", "jpeg" },
                { "IMG_1.JPG.xmp", foreignSidecar(3, "Blue") } },
            "IMG_1.JPG.xmp", { "IMG_1.JPG.xmp" }, 3, ColorClass::c4 },
        { "a pair with one of each file's, the RAW file's first",
            { { "IMG_1.CR2", "raw" }, { "IMG_1.JPG", "jpeg" },
                { "IMG_1.CR2.xmp", foreignSidecar(4, "Red") },
                { "IMG_1.JPG.xmp", foreignSidecar(3, "Blue") } },
            "IMG_1.CR2.xmp", { "IMG_1.CR2.xmp", "IMG_1.JPG.xmp" }, 4, ColorClass::c1 },
        { "beside one of the base name, that one is read",
            { { "IMG_1.CR2", "raw" }, { "IMG_1.xmp", foreignSidecar(1, "Green") },
                { "IMG_1.CR2.xmp", foreignSidecar(4, "Red") } },
            "IMG_1.xmp", { "IMG_1.xmp", "IMG_1.CR2.xmp" }, 1, ColorClass::c3 },
    };
    for (const SidecarNamesCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto &[name, bytes] : c.files)
            dir.write(name, bytes);
        const QStringList before = sortedNamesIn(dir.path());
        const ScanResult scan = scanFolder(pathsIn(dir));
        // The sidecars are neither photos nor other photos' files.
        ASSERT_EQ(scan.items.size(), 1);
        EXPECT_FALSE(namesOf(scan.items.first().files)
                         .join(' ')
                         .contains(QStringLiteral("xmp"), Qt::CaseInsensitive));
        const std::shared_ptr<Photo> photo = Photo::make(scan.items.first());
        EXPECT_EQ(photo->sidecarURL(), dir.filePath(c.sidecar));

        AppState state(Preferences::shared());
        const AppState::PhotoList photos { photo };
        state.setPhotos(photos);
        bool loaded = false;
        state.applyStoredMarks(
            photos, scan.xmpKeys, true, false, [] { return true; }, [&loaded] { loaded = true; });
        ASSERT_TRUE(waitUntil([&loaded] { return loaded; }));
        EXPECT_EQ(photo->rating(), c.rating);
        EXPECT_EQ(photo->colorClass(), c.color);

        // A mark reaches every sidecar of the photo, and no new one is made.
        state.setColor(ColorClass::c3, photos);
        state.setRating(2, photos);
        flushMarkWrites();
        EXPECT_EQ(sortedNamesIn(dir.path()), before);
        for (const QString &sidecar : c.written) {
            SCOPED_TRACE(sidecar.toStdString());
            EXPECT_EQ(exiftoolMarks(dir.filePath(sidecar)),
                (QPair<int, QString> { 2, QStringLiteral("Verde") }));
        }
        // They go with the photo in file operations.
        QStringList carried = photo->files();
        for (const QString &sidecar : c.written)
            carried.append(dir.filePath(sidecar));
        EXPECT_EQ(photo->allFiles(), carried);
    }
}
