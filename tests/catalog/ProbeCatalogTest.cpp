// The probe's catalogue commands: the summaries of the catalogue folder it finds in its data
// folder, and a path on a volume that cannot be catalogued.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "catalog/CatalogRecords.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A block device of this machine ("major:minor" and its path), for a by-uuid link to name.
std::optional<std::pair<QByteArray, QString>> someBlockDevice()
{
    const QDir dev(QStringLiteral("/dev"));
    for (const QString &name : dev.entryList(QDir::System | QDir::Files)) {
        struct stat info {};
        const QString path = dev.filePath(name);
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode))
            return std::pair(QByteArray::number(major(info.st_rdev)) + ':' + QByteArray::number(minor(info.st_rdev)),
                             path);
    }
    return std::nullopt;
}

} // namespace

TEST(ProbeCatalog, ListsTheSummariesAndRefusesVolumesWithoutIdentity)
{
    TempDir data;
    const QString folder = data.mkdir("kavlo/Catalogo");
    CatalogVolume volume;
    volume.uuid = "4A21-0C7E";
    volume.name = "EOS_DIGITAL";
    volume.root = "/media/ana/EOS_DIGITAL";
    volume.date = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 0, 250), Qt::UTC);
    CatalogEntry entry;
    entry.rel = "DCIM/IMG_1.JPG";
    entry.files = {"IMG_1.JPG"};
    volume.entries = {entry, entry};
    const QString file = data.write("kavlo/Catalogo/4A21-0C7E.json", *volume.encoded());
    data.write("kavlo/Catalogo/4A21-0C7E.miniaturas", QByteArray(100, 'x'));

    const ToolResult list = runProbe({"catalog", "list"}, {"XDG_DATA_HOME=" + data.path()});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.out).array(),
              (QJsonArray{QJsonObject{{"uuid", "4A21-0C7E"},
                                      {"name", "EOS_DIGITAL"},
                                      {"count", 2},
                                      {"date", "2024-06-02T08:00:00.250Z"},
                                      {"bytes", QFileInfo(file).size() + 100}}}));

    const QString mountInfo = data.write("mountinfo", "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
                                                      "45 20 0:45 / /tmp/fotos rw - tmpfs tmpfs rw\n");
    const QString links = data.mkdir("by-uuid");
    for (const char *path : {"/tmp/fotos/a.jpg", "/home/ana"}) {
        const ToolResult volumeOf =
            runProbe({"catalog", "volume", path, "--mountinfo", mountInfo, "--by-uuid", links});
        ASSERT_EQ(volumeOf.exitCode, 0) << volumeOf.err.toStdString();
        EXPECT_EQ(volumeOf.out.trimmed(), "null") << path;
    }
}

TEST(ProbeCatalog, ASecondRunOpensNoImageAndACrashBeforeThePackMovesIsRepaired)
{
    if (!hasTool("strace"))
        GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const QString card = dir.mkdir("card/DCIM");
    for (const char *name : {"Canon.jpg", "Nikon.jpg", "GPS.jpg", "Sony.jpg"})
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("exiftool/") + name), card + '/' + name));
    const QStringList environment{"XDG_DATA_HOME=" + dir.filePath("data"), "ASAN_OPTIONS=detect_leaks=0"};
    const QStringList run{"catalog", "run", dir.filePath("card"), "--uuid", "C-1", "--name", "Tarjeta"};
    const auto count = [](const ToolResult &result) {
        return QJsonDocument::fromJson(result.out).object().value("count");
    };
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(4));
    const QString pack = dir.filePath("data/kavlo/Catalogo/C-1.miniaturas");
    QFile packFile(pack);
    ASSERT_TRUE(packFile.open(QIODevice::ReadOnly));
    const QByteArray firstPack = packFile.readAll();
    packFile.close();

    const QString trace = dir.filePath("trace");
    const ToolResult traced = runTool("strace", QStringList{"-f", "-e", "trace=openat", "-o", trace, KAVLO_PROBE_PATH} + run,
                                      {}, environment);
    ASSERT_EQ(count(traced), QJsonValue(4)) << traced.err.right(2000).toStdString();
    const QByteArray calls = dir.read("trace");
    EXPECT_TRUE(calls.contains("Catalogo/C-1.json"));
    EXPECT_FALSE(calls.contains(".jpg\"")) << calls.toStdString();
    ASSERT_TRUE(packFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(packFile.readAll(), firstPack);
    packFile.close();

    // A new first image shifts every offset; the process dies before the pack moves.
    ASSERT_TRUE(QFile::copy(fixturePath("exiftool/Olympus.jpg"), card + "/Aa.jpg"));
    EXPECT_EQ(runProbe(run + QStringList{"--crash-before-pack-rename"}, environment).exitCode, 3);
    const std::optional<CatalogVolume> halfway =
        CatalogVolume::decode(dir.read("data/kavlo/Catalogo/C-1.json"));
    ASSERT_TRUE(halfway);
    EXPECT_EQ(halfway->entries.size(), 5);
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(5));
    const std::optional<CatalogVolume> repaired = CatalogVolume::decode(dir.read("data/kavlo/Catalogo/C-1.json"));
    ASSERT_TRUE(repaired);
    ASSERT_TRUE(packFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = packFile.readAll();
    qint64 sum = 0;
    for (const CatalogEntry &entry : repaired->entries) {
        EXPECT_GT(entry.tl, 0);
        EXPECT_FALSE(QImage::fromData(bytes.mid(entry.to, entry.tl), "JPEG").isNull()) << entry.rel.toStdString();
        sum += entry.tl;
    }
    EXPECT_EQ(bytes.size(), sum);
}

TEST(ProbeCatalog, StartSearchAndFolderSearchThroughTheProbe)
{
    const auto device = someBlockDevice();
    if (!device)
        GTEST_SKIP() << "no block device in /dev to link to";
    TempDir dir;
    const QString card = dir.mkdir("CARD");
    dir.mkdir("CARD/DCIM/100CANON");
    dir.mkdir("home/Fotos DCIM viejas");
    // Two images of different pixels, so that each hit's thumbnail can be told apart.
    for (const char *name : {"Canon.jpg", "GPS.jpg"})
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("exiftool/") + name), card + "/DCIM/100CANON/" + name));
    const QString mounted = dir.write("mountinfo", "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n41 20 " + device->first
                                                      + " / " + QFile::encodeName(card) + " rw - vfat /dev/sdb1 rw\n");
    const QString bare = dir.write("mountinfo-bare", "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n");
    const QString links = dir.mkdir("by-uuid");
    ASSERT_TRUE(QFile::link(device->second, links + "/4A21-0C7E"));
    const QStringList environment{"XDG_DATA_HOME=" + dir.filePath("data"), "ASAN_OPTIONS=detect_leaks=0"};

    const ToolResult start = runProbe({"catalog", "start", card + "/DCIM", "--mountinfo", mounted, "--by-uuid", links},
                                      environment);
    ASSERT_EQ(start.exitCode, 0) << start.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(start.out).object(),
              (QJsonObject{{"toast", QStringLiteral("Catálogo de «CARD» al día: 2 imágenes")}}));

    // The card taken out: both hits offline, each with its own stored thumbnail.
    const ToolResult search = runProbe({"catalog", "search", "--mountinfo", bare, "--by-uuid", links}, environment);
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonObject found = QJsonDocument::fromJson(search.out).object();
    EXPECT_EQ(found.value("folderCount"), QJsonValue(1));
    const QJsonArray items = found.value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    QSet<QByteArray> thumbs;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        EXPECT_TRUE(item.value("offline").toBool());
        EXPECT_EQ(item.value("volume"), QJsonValue("CARD"));
        EXPECT_EQ(item.value("badge"), QJsonValue("JPG"));
        const QByteArray thumb = QByteArray::fromBase64(item.value("thumb").toString().toLatin1());
        const QImage image = QImage::fromData(thumb, "JPEG");
        ASSERT_FALSE(image.isNull());
        EXPECT_LE(std::max(image.width(), image.height()), 180);
        thumbs.insert(thumb);
    }
    EXPECT_EQ(thumbs.size(), 2);

    // Folders by name: the card walked as a volume, the home folder, and the catalogue's own.
    const ToolResult folders =
        runProbe({"folders", "dcim", "--home", dir.filePath("home"), "--volumes", card}, environment);
    ASSERT_EQ(folders.exitCode, 0) << folders.err.toStdString();
    const QJsonArray hits = QJsonDocument::fromJson(folders.out).object().value("hits").toArray();
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits.at(0).toObject().value("path"), QJsonValue(card + "/DCIM"));
    EXPECT_EQ(hits.at(0).toObject().value("volume"), QJsonValue("CARD"));
    EXPECT_EQ(hits.at(0).toObject().value("parent"), QJsonValue("/"));
    EXPECT_EQ(hits.at(1).toObject().value("name"), QJsonValue("Fotos DCIM viejas"));
}
