// The probe's catalogue commands: the summaries of the catalogue folder it finds in its data
// folder, a path on a volume that cannot be catalogued, a second run that opens no image, runs
// killed at every step of replacing the files, a previous pack that cannot be read, and the
// search and folder search.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "catalog/CatalogRecords.h"

#include <QDirIterator>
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
    // QDir::Files alone leaves out device nodes on Unix; QDir::System brings them in.
    const QDir dev(QStringLiteral("/dev"));
    for (const QString &name : dev.entryList(QDir::System | QDir::Files)) {
        struct stat info
        {
        };
        const QString path = dev.filePath(name);
        // stat only reads the node's numbers and opens no device. The result has the form of the
        // third field of a mountinfo line: major 8 and minor 1 give "8:1".
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode))
            return std::pair(QByteArray::number(major(info.st_rdev)) + ':'
                    + QByteArray::number(minor(info.st_rdev)),
                path);
    }
    // A machine or container without block devices gives nothing, and the caller then skips its
    // test.
    return std::nullopt;
}

// The thumbnails a volume's files give, by entry; none when the volume file does not parse.
std::optional<QHash<QString, std::optional<QByteArray>>> storedThumbnails(
    const QString &folder, const QString &uuid)
{
    // Two levels of absence: an empty outer optional means the volume file is missing or does not
    // parse, an empty inner one means the pack gives no thumbnail for that entry. The tests below
    // tell the two apart.
    QFile file(folder + '/' + uuid + ".json");
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<CatalogVolume> volume = CatalogVolume::decode(file.readAll());
    if (!volume)
        return std::nullopt;
    // The pack is opened with the entries just decoded, so the volume file and the pack are judged
    // together, as a pair that may come from different runs.
    ThumbnailPack pack(folder + '/' + uuid + ".miniaturas", volume->entries);
    QHash<QString, std::optional<QByteArray>> thumbnails;
    // Keyed by relative path, so the hash's size equals the number of entries only while no path
    // repeats.
    for (const CatalogEntry &entry : volume->entries)
        thumbnails.insert(entry.rel, pack.read(entry));
    return thumbnails;
}

// Replaces the files of folder `to` by those of folder `from`, hidden ones included.
void replaceFiles(const QString &from, const QString &to)
{
    // Hidden and system files are included so that no leftover of an earlier run stays in the
    // folder. Subfolders are not touched.
    const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System;
    // QFile::copy does not overwrite an existing file, so the target is emptied first. A failed
    // ASSERT leaves only this helper, not the test that called it.
    for (const QString &name : QDir(to).entryList(files))
        ASSERT_TRUE(QFile::remove(to + '/' + name)) << name.toStdString();
    for (const QString &name : QDir(from).entryList(files))
        ASSERT_TRUE(QFile::copy(from + '/' + name, to + '/' + name)) << name.toStdString();
}

} // namespace

// Writes a catalogue by hand and compares the whole JSON array, so an extra or missing key also
// fails. The second half asks for the volume of two paths that have no uuid.
TEST(ProbeCatalog, ListsTheSummariesAndRefusesVolumesWithoutIdentity)
{
    TempDir data;
    const QString folder = data.mkdir("kavlo/Catalogo");
    CatalogVolume volume;
    volume.uuid = "4A21-0C7E";
    volume.name = "EOS_DIGITAL";
    volume.root = "/media/ana/EOS_DIGITAL";
    // The 250 milliseconds must survive the round trip: the listing below expects 08:00:00.250Z.
    volume.date = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 0, 250), Qt::UTC);
    CatalogEntry entry;
    entry.rel = "DCIM/IMG_1.JPG";
    entry.files = { "IMG_1.JPG" };
    // The same entry twice: the count of 2 is the number of entries, not of distinct files.
    volume.entries = { entry, entry };
    const QString file = data.write("kavlo/Catalogo/4A21-0C7E.json", *volume.encoded());
    // The pack is no valid JPEG data. The listing needs just its size: "bytes" is the size of the
    // volume file plus these 100.
    data.write("kavlo/Catalogo/4A21-0C7E.miniaturas", QByteArray(100, 'x'));

    const ToolResult list = runProbe({ "catalog", "list" }, { "XDG_DATA_HOME=" + data.path() });
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.out).array(),
        (QJsonArray { QJsonObject { { "uuid", "4A21-0C7E" }, { "name", "EOS_DIGITAL" },
            { "count", 2 }, { "date", "2024-06-02T08:00:00.250Z" },
            { "bytes", QFileInfo(file).size() + 100 } } }));

    // /tmp/fotos/a.jpg falls under the tmpfs mount and /home/ana under the root one. The by-uuid
    // folder stays empty, so no device can be matched to an identity.
    const QString mountInfo = data.write("mountinfo",
        "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
        "45 20 0:45 / /tmp/fotos rw - tmpfs tmpfs rw\n");
    const QString links = data.mkdir("by-uuid");
    for (const char *path : { "/tmp/fotos/a.jpg", "/home/ana" }) {
        const ToolResult volumeOf
            = runProbe({ "catalog", "volume", path, "--mountinfo", mountInfo, "--by-uuid", links });
        // Having no identity is an answer, not a failure: the probe exits with 0 and prints null.
        ASSERT_EQ(volumeOf.exitCode, 0) << volumeOf.err.toStdString();
        EXPECT_EQ(volumeOf.out.trimmed(), "null") << path;
    }
}

// Three stages on one catalogue: a first run, an unchanged second run watched through strace, and
// a run cut short between the two file replacements, followed by an ordinary run that must repair
// it.
TEST(ProbeCatalog, ASecondRunOpensNoImageAndACrashBeforeThePackMovesIsRepaired)
{
    if (!hasTool("strace"))
        GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const QString card = dir.mkdir("card/DCIM");
    for (const char *name : { "Canon.jpg", "Nikon.jpg", "GPS.jpg", "Sony.jpg" })
        ASSERT_TRUE(
            QFile::copy(fixturePath(QStringLiteral("exiftool/") + name), card + '/' + name));
    // The leak check of AddressSanitizer does not work under ptrace, which strace uses, and would
    // make a sanitized probe fail for that reason alone.
    const QStringList environment { "XDG_DATA_HOME=" + dir.filePath("data"),
        "ASAN_OPTIONS=detect_leaks=0" };
    const QStringList run { "catalog", "run", dir.filePath("card"), "--uuid", "C-1", "--name",
        "Tarjeta" };
    // Output that is not JSON gives an undefined value, which differs from any number, so
    // comparing the count also catches a run that failed.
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
    // The -f option follows the probe's threads, so an image opened off the main thread would show
    // in the trace too.
    const ToolResult traced = runTool("strace",
        QStringList { "-f", "-e", "trace=openat", "-o", trace, KAVLO_PROBE_PATH } + run, {},
        environment);
    ASSERT_EQ(count(traced), QJsonValue(4)) << traced.err.right(2000).toStdString();
    const QByteArray calls = dir.read("trace");
    // Shows that the trace does record the probe's opens; without it, the absence checked next
    // would prove nothing.
    EXPECT_TRUE(calls.contains("Catalogo/C-1.json"));
    // strace prints paths in quotes, so .jpg followed by a quote matches an opened image. The
    // names on the card all end in lower case, as this search needs.
    EXPECT_FALSE(calls.contains(".jpg\"")) << calls.toStdString();
    ASSERT_TRUE(packFile.open(QIODevice::ReadOnly));
    // With nothing changed on the card the pack must stay the same byte for byte.
    EXPECT_EQ(packFile.readAll(), firstPack);
    packFile.close();

    // A new first image shifts every offset; the process dies before the pack moves.
    ASSERT_TRUE(QFile::copy(fixturePath("exiftool/Olympus.jpg"), card + "/Aa.jpg"));
    // Exit code 3 tells this deliberate stop from a normal end or another failure.
    EXPECT_EQ(
        runProbe(run + QStringList { "--crash-before-pack-rename" }, environment).exitCode, 3);
    const std::optional<CatalogVolume> halfway
        = CatalogVolume::decode(dir.read("data/kavlo/Catalogo/C-1.json"));
    ASSERT_TRUE(halfway);
    // The volume file is replaced before the pack: it already lists five images while the pack in
    // place is still the one made for four.
    EXPECT_EQ(halfway->entries.size(), 5);
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(5));
    const std::optional<CatalogVolume> repaired
        = CatalogVolume::decode(dir.read("data/kavlo/Catalogo/C-1.json"));
    ASSERT_TRUE(repaired);
    ASSERT_TRUE(packFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = packFile.readAll();
    qint64 sum = 0;
    // Each entry's to and tl are the offset and length of its JPEG within the pack. Offsets left
    // over from the four-image pack would cut the data at the wrong place and not decode.
    for (const CatalogEntry &entry : repaired->entries) {
        EXPECT_GT(entry.tl, 0);
        EXPECT_FALSE(QImage::fromData(bytes.mid(entry.to, entry.tl), "JPEG").isNull())
            << entry.rel.toStdString();
        sum += entry.tl;
    }
    // The lengths add up to the file's size, so the pack carries no bytes beyond those its entries
    // account for.
    EXPECT_EQ(bytes.size(), sum);
}

// Follows one card through the probe: catalogued while mounted, searched once it is gone, then
// found by folder name. The steps depend on each other, since the searches read what the start
// command stored.
TEST(ProbeCatalog, StartSearchAndFolderSearchThroughTheProbe)
{
    const auto device = someBlockDevice();
    if (!device)
        GTEST_SKIP() << "no block device in /dev to link to";
    TempDir dir;
    const QString card = dir.mkdir("CARD");
    dir.mkdir("CARD/DCIM/100CANON");
    // The folder query below is "dcim", so this name checks a match in the middle of a name and in
    // another letter case.
    dir.mkdir("home/Fotos DCIM viejas");
    // Two images of different pixels, so that each hit's thumbnail can be told apart.
    for (const char *name : { "Canon.jpg", "GPS.jpg" })
        ASSERT_TRUE(QFile::copy(
            fixturePath(QStringLiteral("exiftool/") + name), card + "/DCIM/100CANON/" + name));
    // The third field holds the numbers of the very device the by-uuid link names, which ties the
    // card to its uuid; /dev/sdb1 is just a literal. The card's path goes in unescaped, so it must
    // hold no spaces, which mountinfo uses between fields.
    const QString mounted = dir.write("mountinfo",
        "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n41 20 " + device->first + " / "
            + QFile::encodeName(card) + " rw - vfat /dev/sdb1 rw\n");
    // The same table without the card's line stands for a card that is not mounted, although its
    // files are still on disk.
    const QString bare = dir.write("mountinfo-bare", "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n");
    const QString links = dir.mkdir("by-uuid");
    ASSERT_TRUE(QFile::link(device->second, links + "/4A21-0C7E"));
    const QStringList environment { "XDG_DATA_HOME=" + dir.filePath("data"),
        "ASAN_OPTIONS=detect_leaks=0" };

    const ToolResult start = runProbe(
        { "catalog", "start", card + "/DCIM", "--mountinfo", mounted, "--by-uuid", links },
        environment);
    ASSERT_EQ(start.exitCode, 0) << start.err.toStdString();
    // The command was given the DCIM subfolder, yet the message names the whole volume, by the
    // last part of its mount path.
    EXPECT_EQ(QJsonDocument::fromJson(start.out).object(),
        (QJsonObject { { "toast", QStringLiteral("Catálogo de «CARD» al día: 2 imágenes") } }));

    // The card taken out: both hits offline, each with its own stored thumbnail.
    const ToolResult search
        = runProbe({ "catalog", "search", "--mountinfo", bare, "--by-uuid", links }, environment);
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonObject found = QJsonDocument::fromJson(search.out).object();
    // Both images lie in the same folder, DCIM/100CANON.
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
        // The limit is on the longer side, so it holds for upright and wide images alike.
        EXPECT_LE(std::max(image.width(), image.height()), 180);
        // Equal thumbnails collapse in the set, so a size of 2 proves that the hits did not both
        // get the same picture.
        thumbs.insert(thumb);
    }
    EXPECT_EQ(thumbs.size(), 2);

    // Folders by name: the card walked as a volume, the home folder, and the catalogue's own.
    const ToolResult folders = runProbe(
        { "folders", "dcim", "--home", dir.filePath("home"), "--volumes", card }, environment);
    ASSERT_EQ(folders.exitCode, 0) << folders.err.toStdString();
    const QJsonArray hits = QJsonDocument::fromJson(folders.out).object().value("hits").toArray();
    // The card's DCIM is reached both by walking the card and through the catalogue, but must come
    // up once. 100CANON is no hit, although DCIM is in its path: the folder's own name is what
    // matches.
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits.at(0).toObject().value("path"), QJsonValue(card + "/DCIM"));
    EXPECT_EQ(hits.at(0).toObject().value("volume"), QJsonValue("CARD"));
    // The parent is given relative to the volume, so a folder at the card's top level has "/".
    EXPECT_EQ(hits.at(0).toObject().value("parent"), QJsonValue("/"));
    EXPECT_EQ(hits.at(1).toObject().value("name"), QJsonValue("Fotos DCIM viejas"));
}

// Replays the same run from the same starting point, killing it at a different system call each
// time. After each kill the volume file must parse, and a thumbnail may be missing but must never
// belong to another image.
TEST(ProbeCatalog, ARunKilledAtAnyStepLeavesAVolumeFileThatParsesAndNoWrongThumbnail)
{
    if (!hasTool("strace"))
        GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const QString card = dir.mkdir("card/DCIM");
    for (const char *name : { "Canon.jpg", "Nikon.jpg", "GPS.jpg", "Sony.jpg" })
        ASSERT_TRUE(
            QFile::copy(fixturePath(QStringLiteral("exiftool/") + name), card + '/' + name));
    const QStringList environment { "XDG_DATA_HOME=" + dir.filePath("data"),
        "ASAN_OPTIONS=detect_leaks=0" };
    const QStringList run { "catalog", "run", dir.filePath("card"), "--uuid", "C-1", "--name",
        "Tarjeta" };
    const auto count = [](const ToolResult &result) {
        return QJsonDocument::fromJson(result.out).object().value("count");
    };
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(4));

    // The run to stop takes in a new first image, so that every offset of the pack moves. Each
    // stopped run starts from the catalogue as it is now.
    const QString added = card + "/Aa.jpg";
    ASSERT_TRUE(QFile::copy(fixturePath("exiftool/Olympus.jpg"), added));
    const QString folder = dir.filePath("data/kavlo/Catalogo");
    const QString before = dir.mkdir("before");
    // Saves the catalogue of four images. The added image stays on the card, so each run from this
    // copy has the same work to do.
    replaceFiles(folder, before);
    const QString trace = dir.filePath("trace");
    // strace's own options must come before the program's path, and the probe's arguments after
    // it. The trace file is written anew by each call.
    const auto traced = [&](const QStringList &options) {
        return runTool("strace",
            QStringList { "-f", "-qq", "-o", trace } + options + QStringList { KAVLO_PROBE_PATH }
                + run,
            {}, environment);
    };

    // What the whole run leaves: a thumbnail for every image.
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(5));
    // The reference for the stopped runs: what each image's thumbnail must be, byte for byte, if
    // there is one.
    const auto complete = storedThumbnails(folder, "C-1");
    ASSERT_TRUE(complete);
    ASSERT_EQ(complete->size(), 5);
    for (const auto &thumbnail : *complete)
        ASSERT_TRUE(thumbnail.has_value());

    // The steps: reading the new image, creating, each write to and closing the new pack, making
    // the volume file durable, moving it into place, removing the old pack and moving the new one
    // into place.
    const QString newPack = folder + "/C-1.miniaturas.nuevo";
    replaceFiles(before, folder);
    ASSERT_EQ(count(traced({ "-P", newPack, "-e", "trace=write" })), QJsonValue(5));
    // The number of writes is measured rather than assumed, so the steps follow the pack's size
    // and buffering. With 3 writes, the loop below adds stops at 1, 2 and 3.
    const qsizetype packWrites = dir.read("trace").count("write(");
    ASSERT_GT(packWrites, 0);
    QList<QStringList> steps;
    // Builds the strace options for one stop. killAt("write", 2, newPack) traces write, injects
    // the KILL signal at the second matching call, and counts only calls that touch the new pack.
    const auto killAt = [&steps](const QString &call, qsizetype when, const QString &path = {}) {
        QStringList options { "-e", "trace=" + call, "-e",
            QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(when) };
        if (!path.isEmpty())
            options += QStringList { "-P", path };
        steps.append(options);
    };
    killAt("openat", 1, added);
    killAt("openat", 1, newPack);
    for (qsizetype when = 1; when <= packWrites; ++when)
        killAt("write", when, newPack);
    killAt("close", 1, newPack);
    // Without a path, the first call of each kind in the whole run is the one stopped. A new fsync
    // or rename earlier in the program would move these stops away from the catalogue's files.
    for (const char *call : { "fsync", "rename", "unlink", "renameat2" })
        killAt(call, 1);

    // Gathers how many entries each stop leaves: 4 from the old volume file, 5 from the new one.
    // Seeing both proves that the steps fall on both sides of its replacement.
    QSet<qsizetype> entryCounts;
    for (const QStringList &step : std::as_const(steps)) {
        SCOPED_TRACE(step.join(' ').toStdString());
        // Without this, a step would start from what the previous kill left, a half-written new
        // pack included.
        replaceFiles(before, folder);
        const ToolResult killed = traced(step);
        // Checked apart from the exit code, so that a strace that could not be launched is not
        // taken for a killed run.
        ASSERT_TRUE(killed.started);
        // Killed: the run never got to say its count.
        EXPECT_EQ(killed.exitCode, -1) << killed.out.toStdString();
        const auto left = storedThumbnails(folder, "C-1");
        ASSERT_TRUE(left) << "the volume file does not parse";
        entryCounts.insert(left->size());
        for (auto each = left->cbegin(); each != left->cend(); ++each) {
            // An absent thumbnail is accepted here. One that is present must match the reference,
            // and a path the reference does not know fails as well, since the lookup then gives an
            // empty optional.
            if (each.value()) {
                EXPECT_EQ(*each.value(), complete->value(each.key())) << each.key().toStdString();
            }
        }
    }
    // Stopped both before and after the volume file was replaced.
    EXPECT_EQ(entryCounts, (QSet<qsizetype> { 4, 5 }));

    // The next run, after the last stop, leaves every thumbnail again.
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(5));
    EXPECT_EQ(storedThumbnails(folder, "C-1"), complete);
}

// A read error on the old pack must not fail the run nor pass damaged data on: the entries stay,
// their thumbnails go, and a later run without the error brings them back.
TEST(ProbeCatalog, APreviousPackThatCannotBeReadCostsItsThumbnailsUntilTheNextRun)
{
    if (!hasTool("strace"))
        GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const QString card = dir.mkdir("card/DCIM");
    for (const char *name : { "Canon.jpg", "Nikon.jpg", "GPS.jpg", "Sony.jpg" })
        ASSERT_TRUE(
            QFile::copy(fixturePath(QStringLiteral("exiftool/") + name), card + '/' + name));
    const QStringList environment { "XDG_DATA_HOME=" + dir.filePath("data"),
        "ASAN_OPTIONS=detect_leaks=0" };
    const QStringList run { "catalog", "run", dir.filePath("card"), "--uuid", "C-1", "--name",
        "Tarjeta" };
    const auto count = [](const ToolResult &result) {
        return QJsonDocument::fromJson(result.out).object().value("count");
    };
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(4));
    const QString folder = dir.filePath("data/kavlo/Catalogo");
    const auto complete = storedThumbnails(folder, "C-1");
    ASSERT_TRUE(complete);
    ASSERT_EQ(complete->size(), 4);

    // Every read of the previous pack fails as on a bad disk.
    const QString trace = dir.filePath("trace");
    // Only calls that touch the previous pack get the input/output error, because of -P; the
    // images and the volume file are read normally.
    const ToolResult failing = runTool("strace",
        QStringList { "-f", "-qq", "-o", trace, "-P", folder + "/C-1.miniaturas", "-e",
            "trace=copy_file_range,pread64", "-e", "inject=copy_file_range,pread64:error=EIO",
            KAVLO_PROBE_PATH }
            + run,
        {}, environment);
    ASSERT_EQ(count(failing), QJsonValue(4)) << failing.err.right(2000).toStdString();
    // strace marks each altered call with this word. It proves that the probe did use one of the
    // two calls on the pack; reading it by another call would leave the error unused.
    EXPECT_TRUE(dir.read("trace").contains("(INJECTED)"));
    const auto without = storedThumbnails(folder, "C-1");
    ASSERT_TRUE(without);
    ASSERT_EQ(without->keys(), complete->keys());
    for (const auto &thumbnail : *without)
        EXPECT_FALSE(thumbnail.has_value());
    QFile pack(folder + "/C-1.miniaturas");
    // With no thumbnail left to hold, the pack has no bytes.
    EXPECT_EQ(pack.size(), 0);

    // The next run makes them again.
    ASSERT_EQ(count(runProbe(run, environment)), QJsonValue(4));
    // The bytes are compared, so this also relies on the same image giving the same JPEG each time
    // it is made.
    EXPECT_EQ(storedThumbnails(folder, "C-1"), complete);
}
