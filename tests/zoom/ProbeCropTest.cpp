#include "marks/CropSpec.h"
#include "marks/MarksStore.h"
#include "marks/MarksTestSupport.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray pair(int a, int b)
{
    return QJsonArray { a, b };
}

} // namespace

// An upright camera JPEG turned by its EXIF orientation (6: the stored 600 x 400 picture is shown
// 400 x 600), cut through the probe: the planned and the made sizes, and the pixels.
TEST(ProbeCrop, CropsTheUprightImage)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("turned.jpg"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(600, 400);
    options.tags.insert(QStringLiteral("Exif.Image.Orientation"), QStringLiteral("6"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(file, options));

    const QString out = dir.filePath(QStringLiteral("out.png"));
    const QJsonObject cut = probe({ QStringLiteral("crop"), file, QStringLiteral("--crop"),
        QStringLiteral(R"({"x":0.5,"y":0,"w":0.5,"h":0.5})"), QStringLiteral("-o"), out });
    EXPECT_EQ(cut.value(QStringLiteral("identity")).toBool(), false);
    EXPECT_EQ(cut.value(QStringLiteral("pixelSize")).toArray(), pair(200, 300));
    EXPECT_EQ(cut.value(QStringLiteral("size")).toArray(), pair(200, 300));
    EXPECT_EQ(cut.value(QStringLiteral("same")).toBool(), false);
    // The stored red top-left quadrant shows at the top right once turned: the cut is red.
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(200, 300));
    const QColor centre = image.pixelColor(100, 150);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);

    // A lenient crop is repaired as read; the identity keeps the decoded image.
    const QJsonObject whole = probe({ QStringLiteral("crop"), file, QStringLiteral("--crop"),
        QStringLiteral(R"({"x":-1,"w":"wide","angle":0.004})") });
    EXPECT_EQ(whole.value(QStringLiteral("crop")).toObject(),
        (QJsonObject { { QStringLiteral("x"), 0 }, { QStringLiteral("y"), 0 },
            { QStringLiteral("w"), 1 }, { QStringLiteral("h"), 1 },
            { QStringLiteral("angle"), 0.004 } }));
    EXPECT_EQ(whole.value(QStringLiteral("identity")).toBool(), true);
    EXPECT_EQ(whole.value(QStringLiteral("same")).toBool(), true);
    EXPECT_EQ(whole.value(QStringLiteral("size")).toArray(), pair(400, 600));
}

// The crop command on a folder in sidecar storage: both files of a RAW and JPEG pair carry the
// crop in their marks attribute, no marks file is written, and exiftool finds no crop in the
// sidecar.
TEST(ProbeCrop, SetCropInSidecarStorage)
{
    TempDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("IMG_7.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    const QString raw = dir.copy(
        fixturePath(QStringLiteral("exiftool/CanonRaw.cr2")), QStringLiteral("IMG_7.CR2"));
    if (ExtendedAttributes::get(jpeg, MarksStore::attributeName()).status
        == ExtendedAttributes::Status::NotSupported)
        GTEST_SKIP() << "no user attributes here";
    const QString crop = QStringLiteral(R"({"x":0.1,"y":0.2,"w":0.5,"h":0.6,"angle":2.5})");
    const QJsonObject set = probe({ QStringLiteral("setcrop"), dir.path(), QStringLiteral("--crop"),
        crop, QStringLiteral("--storage"), QStringLiteral("xmp"), raw });
    EXPECT_EQ(set.value(QStringLiteral("toast")).toString(),
        QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)"));
    const QJsonObject expected { { QStringLiteral("x"), 0.1 }, { QStringLiteral("y"), 0.2 },
        { QStringLiteral("w"), 0.5 }, { QStringLiteral("h"), 0.6 },
        { QStringLiteral("angle"), 2.5 } };
    const QJsonObject marks = set.value(QStringLiteral("marks")).toObject();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.begin()->toObject().value(QStringLiteral("k")).toObject(), expected);
    for (const QString &file : { jpeg, raw }) {
        const ExtendedAttributes::Value value
            = ExtendedAttributes::get(file, MarksStore::attributeName());
        ASSERT_TRUE(value.isOk()) << file.toStdString();
        EXPECT_EQ(value.data, R"({"k":{"x":0.1,"y":0.2,"w":0.5,"h":0.6,"angle":2.5}})");
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".kavlo.json"))));

    // Removing it takes the attribute away (the record is empty).
    const QJsonObject removed
        = probe({ QStringLiteral("setcrop"), dir.path(), QStringLiteral("--crop"),
            QStringLiteral("none"), QStringLiteral("--storage"), QStringLiteral("xmp"), jpeg });
    EXPECT_EQ(removed.value(QStringLiteral("toast")).toString(), QStringLiteral("Recorte quitado"));
    EXPECT_EQ(ExtendedAttributes::get(jpeg, MarksStore::attributeName()).status,
        ExtendedAttributes::Status::NoAttribute);
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    for (const QString &name : { QStringLiteral("IMG_7.xmp"), QStringLiteral("IMG_7.XMP") }) {
        if (!QFile::exists(dir.filePath(name)))
            continue;
        const ToolResult read
            = runTool(QStringLiteral("exiftool"), { QStringLiteral("-j"), dir.filePath(name) });
        EXPECT_FALSE(read.out.contains("Crop")) << read.out.constData();
    }
}

// In folder storage the crop of the folder's marks file comes back at the next load.
TEST(ProbeCrop, SetCropInFolderStorageComesBackAtTheNextLoad)
{
    TempDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("A.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    const QJsonObject set = probe({ QStringLiteral("setcrop"), dir.path(), QStringLiteral("--crop"),
        QStringLiteral(R"({"x":0,"y":0,"w":0.5,"h":0.5})"), QStringLiteral("--storage"),
        QStringLiteral("folderFile"), jpeg });
    EXPECT_EQ(set.value(QStringLiteral("toast")).toString(),
        QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".kavlo.json"))));
    const QJsonObject loaded = probe({ QStringLiteral("load"), dir.path(),
        QStringLiteral("--storage"), QStringLiteral("folderFile") });
    const QJsonObject marks = loaded.value(QStringLiteral("marks")).toObject();
    EXPECT_EQ(marks.value(QStringLiteral("A.JPG"))
                  .toObject()
                  .value(QStringLiteral("k"))
                  .toObject()
                  .value(QStringLiteral("w"))
                  .toDouble(),
        0.5);
}
