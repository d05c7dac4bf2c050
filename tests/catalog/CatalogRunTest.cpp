// Cataloguing a folder tree as a volume: entries, marks, thumbnails and the pack; a second run
// that opens no unchanged image; cancelling; a run cut short before its pack was moved into
// place, which the next run repairs; a volume that is only read; and previous files that do not
// read whole.

#include "CatalogTestSupport.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "catalog/CatalogRecords.h"
#include "catalog/CatalogRun.h"
#include "marks/MarksStore.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

namespace {

const QString kUUID = QStringLiteral("CARD-0001");

struct Card
{
    TempDir dir;
    QString root = dir.mkdir("EOS_DIGITAL");

    Card()
    {
        dir.mkdir("EOS_DIGITAL/DCIM/100CANON");
        FixtureMaker::JpegOptions big;
        big.size = QSize(3000, 2000);
        big.tags = { { "Exif.Photo.DateTimeOriginal", "2024:06:01 12:00:00" },
            { "Exif.Image.Model", "Canon EOS R5" } };
        FixtureMaker::writeJpeg(root + "/DCIM/100CANON/IMG_0001.JPG", big);
        FixtureMaker::JpegOptions small;
        small.size = QSize(150, 100);
        FixtureMaker::writeJpeg(root + "/DCIM/100CANON/IMG_0002.JPG", small);
        QFile::copy(
            fixturePath("raw-with-preview/preview1600.cr2"), root + "/DCIM/100CANON/IMG_0003.CR2");
        // A marks file naming the first image with a colour only.
        dir.write("EOS_DIGITAL/DCIM/100CANON/.kavlo.json",
            R"({"app":"Kavlo","marks":{"img_0001":{"c":4}},"version":1})");
        // The RAW's marks in the former attribute only.
        Marks raw;
        raw.r = 5;
        raw.c = 2;
        ExtendedAttributes::set(root + "/DCIM/100CANON/IMG_0003.CR2",
            MarksStore::formerAttributeName(), *raw.encodeAttribute());
    }

    std::optional<int> run(const LoadToken &token = LoadToken(),
        const std::function<void(const CatalogProgress &)> &progress = {},
        const CatalogRun::BeforePackRename &hook = {}) const
    {
        return CatalogRun::runCatalog(
            root, kUUID, QStringLiteral("EOS_DIGITAL"), token, progress, hook);
    }
};

using CatalogTest::fileBytes;

CatalogVolume stored()
{
    const std::optional<CatalogVolume> volume
        = CatalogVolume::decode(fileBytes(Catalog::volumeFilePath(kUUID)));
    EXPECT_TRUE(volume);
    return volume.value_or(CatalogVolume());
}

const CatalogEntry *entryNamed(const CatalogVolume &volume, const QString &rel)
{
    for (const CatalogEntry &entry : volume.entries) {
        if (entry.rel == rel)
            return &entry;
    }
    return nullptr;
}

// The thumbnails lie back to back in entry order, each a JPEG of at most 180 pixels.
void expectPackMatches(const CatalogVolume &volume)
{
    const QByteArray pack = fileBytes(Catalog::packPath(kUUID));
    qint64 offset = 0;
    for (const CatalogEntry &entry : volume.entries) {
        if (entry.tl == 0) {
            EXPECT_EQ(entry.to, 0) << entry.rel.toStdString();
            continue;
        }
        EXPECT_EQ(entry.to, offset) << entry.rel.toStdString();
        const QImage thumb = QImage::fromData(pack.mid(entry.to, entry.tl), "JPEG");
        EXPECT_FALSE(thumb.isNull()) << entry.rel.toStdString();
        EXPECT_LE(std::max(thumb.width(), thumb.height()), 180) << entry.rel.toStdString();
        offset += entry.tl;
    }
    EXPECT_EQ(pack.size(), offset);
}

} // namespace

TEST(CatalogRun, FirstRunCataloguesEveryImageWithMarksAndThumbnails)
{
    Card card;
    QList<CatalogProgress> reports;
    ASSERT_EQ(card.run(LoadToken(), [&](const CatalogProgress &p) { reports.append(p); }), 3);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first(), (CatalogProgress { "EOS_DIGITAL", "Buscando imágenes", 0, 0 }));
    EXPECT_EQ(
        reports.last(), (CatalogProgress { "EOS_DIGITAL", "Leyendo datos y miniaturas", 3, 3 }));

    const CatalogVolume volume = stored();
    EXPECT_EQ(volume.root, card.root);
    ASSERT_EQ(volume.entries.size(), 3);
    const CatalogEntry *first = entryNamed(volume, "DCIM/100CANON/IMG_0001.JPG");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->files, QStringList { "IMG_0001.JPG" });
    EXPECT_EQ(first->c, 4);
    EXPECT_FALSE(first->r);
    EXPECT_EQ(first->meta.model, QStringLiteral("Canon EOS R5"));
    const CatalogEntry *second = entryNamed(volume, "DCIM/100CANON/IMG_0002.JPG");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->c);
    // Undated: the file's modification time stands in.
    EXPECT_TRUE(second->meta.date);
    const CatalogEntry *raw = entryNamed(volume, "DCIM/100CANON/IMG_0003.CR2");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->c, 2);
    EXPECT_EQ(raw->r, 5);
    for (const CatalogEntry &entry : volume.entries)
        EXPECT_GT(entry.tl, 0) << entry.rel.toStdString();
    expectPackMatches(volume);
    // Small sources are not enlarged; large ones are brought to 180.
    const QByteArray pack = fileBytes(Catalog::packPath(kUUID));
    EXPECT_EQ(QImage::fromData(pack.mid(second->to, second->tl)).size(), QSize(150, 100));
    // The large one's source is decoded at 320 pixels first, so its height may round down.
    const QImage large = QImage::fromData(pack.mid(first->to, first->tl));
    EXPECT_EQ(large.width(), 180);
    EXPECT_NEAR(large.height(), 120, 1);
    EXPECT_FALSE(QFile::exists(Catalog::newPackPath(kUUID)));
}

TEST(CatalogRun, ASecondRunOpensNoUnchangedImageAndTakesTheMarksOfNow)
{
    Card card;
    ASSERT_EQ(card.run(), 3);
    const QByteArray firstPack = fileBytes(Catalog::packPath(kUUID));
    const CatalogVolume before = stored();

    // Garbage of the same size with the same times: read again, it would lose its data.
    const QString jpeg = card.root + "/DCIM/100CANON/IMG_0001.JPG";
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(jpeg).constData(), &info), 0);
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(info.st_size, 'x'));
    file.close();
    const struct utimbuf times
    {
        info.st_atime, info.st_mtime
    };
    ASSERT_EQ(::utime(QFile::encodeName(jpeg).constData(), &times), 0);
    // A label set since the first run.
    card.dir.write("EOS_DIGITAL/DCIM/100CANON/.kavlo.json",
        R"({"app":"Kavlo","marks":{"img_0001":{"c":7,"r":1}},"version":1})");

    ASSERT_EQ(card.run(), 3);
    EXPECT_EQ(fileBytes(Catalog::packPath(kUUID)), firstPack);
    const CatalogVolume after = stored();
    const CatalogEntry *first = entryNamed(after, "DCIM/100CANON/IMG_0001.JPG");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->meta.model, QStringLiteral("Canon EOS R5"));
    EXPECT_EQ(first->c, 7);
    EXPECT_EQ(first->r, 1);
    EXPECT_EQ(first->tl, entryNamed(before, first->rel)->tl);

    // A deleted image leaves the files; a changed size is read again.
    ASSERT_TRUE(QFile::remove(card.root + "/DCIM/100CANON/IMG_0002.JPG"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("y");
    file.close();
    ASSERT_EQ(card.run(), 2);
    const CatalogVolume third = stored();
    EXPECT_FALSE(entryNamed(third, "DCIM/100CANON/IMG_0002.JPG"));
    // Garbage now: no model, no thumbnail.
    EXPECT_FALSE(entryNamed(third, "DCIM/100CANON/IMG_0001.JPG")->meta.model);
    EXPECT_EQ(entryNamed(third, "DCIM/100CANON/IMG_0001.JPG")->tl, 0);
    expectPackMatches(third);
}

TEST(CatalogRun, CancellingLeavesThePreviousFilesAlone)
{
    Card card;
    // Two batches: a cancel after the first stops the run.
    for (int i = 10; i < 60; ++i)
        ASSERT_TRUE(FixtureMaker::writeJpeg(
            card.root + QStringLiteral("/DCIM/100CANON/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
            {}));
    ASSERT_EQ(card.run(), 53);
    const QByteArray volumeFile = fileBytes(Catalog::volumeFilePath(kUUID));
    const QByteArray pack = fileBytes(Catalog::packPath(kUUID));
    for (const char *phase : { "Buscando imágenes", "Leyendo datos y miniaturas" }) {
        LoadToken token;
        FixtureMaker::writeJpeg(card.root + "/DCIM/100CANON/IMG_0009.JPG", {});
        const auto cancelAt = [&](const CatalogProgress &progress) {
            if (progress.phase == QString::fromUtf8(phase))
                token.cancel();
        };
        EXPECT_EQ(card.run(token, cancelAt), std::nullopt) << phase;
        EXPECT_EQ(fileBytes(Catalog::volumeFilePath(kUUID)), volumeFile) << phase;
        EXPECT_EQ(fileBytes(Catalog::packPath(kUUID)), pack) << phase;
        EXPECT_FALSE(QFile::exists(Catalog::newPackPath(kUUID))) << phase;
    }
}

TEST(CatalogRun, ARunCutShortBeforeThePackMovedIsRepairedByTheNext)
{
    Card card;
    ASSERT_EQ(card.run(), 3);
    // A new image shifts every offset; the run dies after writing the volume file.
    FixtureMaker::JpegOptions first;
    first.size = QSize(400, 300);
    ASSERT_TRUE(QFile::rename(
        card.root + "/DCIM/100CANON/IMG_0001.JPG", card.root + "/DCIM/100CANON/IMG_0005.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(card.root + "/DCIM/100CANON/IMG_0000.JPG", first));
    EXPECT_EQ(card.run(LoadToken(), {}, [] { QFile::remove(Catalog::newPackPath(kUUID)); }),
        std::nullopt);
    EXPECT_FALSE(QFile::exists(Catalog::packPath(kUUID)));
    ASSERT_EQ(stored().entries.size(), 4);

    // The next run reads again every image that had a thumbnail and writes a matching pack.
    ASSERT_EQ(card.run(), 4);
    const CatalogVolume volume = stored();
    for (const CatalogEntry &entry : volume.entries)
        EXPECT_GT(entry.tl, 0) << entry.rel.toStdString();
    expectPackMatches(volume);
    const QByteArray pack = fileBytes(Catalog::packPath(kUUID));
    const CatalogEntry *added = entryNamed(volume, "DCIM/100CANON/IMG_0000.JPG");
    ASSERT_TRUE(added);
    EXPECT_EQ(QImage::fromData(pack.mid(added->to, added->tl)).size(), QSize(180, 135));
}

TEST(CatalogRun, StoredThumbnailsAreAtMost180PixelsAndNeverEnlarged)
{
    const QList<std::pair<QSize, QSize>> cases {
        { { 3000, 2000 }, { 180, 120 } },
        { { 2000, 3000 }, { 120, 180 } },
        { { 150, 100 }, { 150, 100 } },
        { { 4000, 10 }, { 180, 1 } },
        { { 181, 181 }, { 180, 180 } },
        { { 1, 1 }, { 1, 1 } },
    };
    for (const auto &[source, expected] : cases) {
        QImage image(source, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 40, 128));
        const std::optional<QByteArray> bytes = CatalogRun::catalogThumbJPEG(image);
        ASSERT_TRUE(bytes);
        const QImage thumb = QImage::fromData(*bytes, "JPEG");
        EXPECT_EQ(thumb.size(), expected);
        EXPECT_FALSE(thumb.hasAlphaChannel());
    }
    EXPECT_FALSE(CatalogRun::catalogThumbJPEG(QImage()));
}

TEST(CatalogRun, NothingChangedGivesTheSameFilesAndAChangedLabelOnlyChangesItsEntry)
{
    Card card;
    // Several batches: links to one small picture, in two folders.
    card.dir.mkdir("EOS_DIGITAL/DCIM/101CANON");
    FixtureMaker::JpegOptions tiny;
    tiny.size = QSize(64, 48);
    const QString seed = card.dir.filePath("seed.jpg");
    ASSERT_TRUE(FixtureMaker::writeJpeg(seed, tiny));
    for (int i = 0; i < 120; ++i) {
        const QString path = card.root
            + QStringLiteral("/DCIM/%1CANON/IMG_%2.JPG")
                  .arg(100 + i % 2)
                  .arg(i + 100, 4, 10, QLatin1Char('0'));
        ASSERT_EQ(
            ::link(QFile::encodeName(seed).constData(), QFile::encodeName(path).constData()), 0);
    }
    ASSERT_EQ(card.run(), 123);
    const QByteArray firstPack = fileBytes(Catalog::packPath(kUUID));
    CatalogVolume first = stored();

    ASSERT_EQ(card.run(), 123);
    EXPECT_EQ(fileBytes(Catalog::packPath(kUUID)), firstPack);
    CatalogVolume second = stored();
    EXPECT_GE(second.date, first.date);
    second.date = first.date;
    EXPECT_EQ(second.encoded(), first.encoded());

    // A label set by attribute, which leaves the file's size and time alone: only its entry
    // changes.
    const QString labelled = card.root + "/DCIM/100CANON/IMG_0002.JPG";
    Marks marks;
    marks.c = 6;
    ASSERT_EQ(
        ExtendedAttributes::set(labelled, MarksStore::attributeName(), *marks.encodeAttribute()),
        ExtendedAttributes::Status::Ok);
    ASSERT_EQ(card.run(), 123);
    EXPECT_EQ(fileBytes(Catalog::packPath(kUUID)), firstPack);
    CatalogVolume third = stored();
    third.date = first.date;
    for (CatalogEntry &entry : first.entries) {
        if (entry.rel == "DCIM/100CANON/IMG_0002.JPG")
            entry.c = 6;
    }
    EXPECT_EQ(third.encoded(), first.encoded());
}

TEST(CatalogRun, ImagesChangedAmongUnchangedOnesLeaveEveryOtherThumbnailAsItWas)
{
    Card card;
    // Several batches of images, each with a picture of its own.
    card.dir.mkdir("EOS_DIGITAL/DCIM/101CANON");
    const auto pathOf = [&card](int i) -> QString {
        return card.root
            + QStringLiteral("/DCIM/%1CANON/IMG_%2.JPG")
                  .arg(100 + i / 75)
                  .arg(i + 100, 4, 10, QLatin1Char('0'));
    };
    const auto write = [](const QString &path, const QColor &fill) {
        FixtureMaker::JpegOptions picture;
        picture.fill = fill;
        return FixtureMaker::writeJpeg(path, picture);
    };
    constexpr int kImages = 150;
    for (int i = 0; i < kImages; ++i)
        ASSERT_TRUE(write(pathOf(i), QColor::fromHsv(i * 2, 200, 200)));
    ASSERT_EQ(card.run(), kImages + 3);
    const CatalogVolume first = stored();
    const QByteArray firstPack = fileBytes(Catalog::packPath(kUUID));

    // Changed at the start of a batch, inside one and at the end of the volume; one removed,
    // and one added between two whose thumbnails lie back to back in the previous pack.
    const QList<int> changed { 0, 48, 61, kImages - 1 };
    for (const int i : changed) {
        FixtureMaker::JpegOptions larger;
        larger.size = QSize(96, 72);
        larger.fill = Qt::black;
        ASSERT_TRUE(FixtureMaker::writeJpeg(pathOf(i), larger));
    }
    ASSERT_TRUE(QFile::remove(pathOf(100)));
    ASSERT_TRUE(write(QString(pathOf(30)).replace(".JPG", "_b.JPG"), Qt::white));
    ASSERT_EQ(card.run(), kImages + 3);
    const CatalogVolume second = stored();
    expectPackMatches(second);
    const QByteArray pack = fileBytes(Catalog::packPath(kUUID));
    int kept = 0;
    for (const CatalogEntry &entry : second.entries) {
        SCOPED_TRACE(entry.rel.toStdString());
        const CatalogEntry *before = entryNamed(first, entry.rel);
        const bool isChanged = std::any_of(
            changed.begin(), changed.end(), [&](int i) { return pathOf(i).endsWith(entry.rel); });
        if (before && !isChanged) {
            EXPECT_EQ(pack.mid(entry.to, entry.tl), firstPack.mid(before->to, before->tl));
            ++kept;
        } else {
            ASSERT_GT(entry.tl, 0);
            const QImage thumb = QImage::fromData(pack.mid(entry.to, entry.tl), "JPEG");
            EXPECT_EQ(thumb.size(), isChanged ? QSize(96, 72) : QSize(64, 48));
        }
    }
    EXPECT_EQ(kept, kImages + 3 - int(changed.size()) - 1);
}

namespace {

// Every file and folder from `root` down, one line each, with what any write, creation,
// removal, rename or attribute change in it moves: its kind, size, modification and change times.
std::string volumeState(const QString &root)
{
    QStringList lines;
    const auto note = [&lines](const QString &path) {
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            lines.append(path + QStringLiteral(" unreadable"));
            return;
        }
        lines.append(QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
                         .arg(path)
                         .arg(info.st_mode, 0, 8)
                         .arg(info.st_size)
                         .arg(info.st_mtim.tv_sec)
                         .arg(info.st_mtim.tv_nsec)
                         .arg(info.st_ctim.tv_sec)
                         .arg(info.st_ctim.tv_nsec));
    };
    note(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        note(it.next());
    lines.sort();
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The copies of unreadable volume files kept beside the catalogue's files.
QStringList keptAside()
{
    QStringList paths;
    const QDir folder(Catalog::catalogFolder());
    for (const QString &name : folder.entryList({ kUUID + "-ilegible-*.json" }, QDir::Files))
        paths.append(folder.filePath(name));
    return paths;
}

QHash<QString, QByteArray> thumbnails(const CatalogVolume &volume)
{
    const QByteArray pack = fileBytes(Catalog::packPath(kUUID));
    QHash<QString, QByteArray> found;
    for (const CatalogEntry &entry : volume.entries)
        found.insert(entry.rel, entry.tl > 0 ? pack.mid(entry.to, entry.tl) : QByteArray());
    return found;
}

double modifiedSeconds(const QString &path)
{
    return double(QFileInfo(path).lastModified().toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

TEST(CatalogRun, ARunOnlyReadsTheVolumeAndLeavesItsStaleTemporaries)
{
    Card card;
    // Temporary files of writes and copies cut short long ago, which opening the folder in the
    // application clears; an image in a folder of its own carries its marks in its attribute.
    const QStringList stale { card.dir.write(
                                  "EOS_DIGITAL/DCIM/100CANON/.kavlo-.kavlo.json-Ab12Cd.tmp", "cut"),
        card.dir.write("EOS_DIGITAL/DCIM/101CANON/.kavlo-IMG_0009.JPG-Xy34Zw.part", "cut") };
    ASSERT_TRUE(FixtureMaker::writeJpeg(card.root + "/DCIM/101CANON/IMG_0009.JPG", {}));
    Marks marks;
    marks.r = 2;
    ASSERT_EQ(ExtendedAttributes::set(card.root + "/DCIM/101CANON/IMG_0009.JPG",
                  MarksStore::attributeName(), *marks.encodeAttribute()),
        ExtendedAttributes::Status::Ok);
    const timespec longAgo { ::time(nullptr) - 3600, 0 };
    const timespec times[2] = { longAgo, longAgo };
    for (const QString &path : stale)
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const std::string before = volumeState(card.root);

    // A first run reads every image, a second one none; both read the marks.
    for (const char *which : { "first run", "second run" }) {
        SCOPED_TRACE(which);
        ASSERT_EQ(card.run(), 4);
        EXPECT_EQ(volumeState(card.root), before);
        for (const QString &path : stale)
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        const CatalogVolume volume = stored();
        ASSERT_TRUE(entryNamed(volume, "DCIM/100CANON/IMG_0001.JPG"));
        EXPECT_EQ(entryNamed(volume, "DCIM/100CANON/IMG_0001.JPG")->c, 4);
        ASSERT_TRUE(entryNamed(volume, "DCIM/101CANON/IMG_0009.JPG"));
        EXPECT_EQ(entryNamed(volume, "DCIM/101CANON/IMG_0009.JPG")->r, 2);
    }
}

TEST(CatalogRun, AVolumeFileThatDoesNotReadIsKeptAsideAndMadeAgain)
{
    // The suite's tests share one catalogue folder: this one lists it whole.
    CatalogTest::clearCatalogue();
    Card card;
    for (const QString &path : keptAside())
        ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(card.run(), 3);
    const QByteArray good = fileBytes(Catalog::volumeFilePath(kUUID));
    const QHash<QString, QByteArray> first = thumbnails(stored());
    // What a former writer left for a modification time that was not a number.
    QByteArray nullTime = good;
    const qsizetype mtime = nullTime.indexOf("\"mtime\":") + 8;
    ASSERT_GT(mtime, 8);
    nullTime.replace(mtime, nullTime.indexOf(',', mtime) - mtime, "null");
    const QList<std::pair<const char *, QByteArray>> cases {
        { "a null mtime", nullTime },
        { "cut short", good.left(good.size() / 2) },
        { "not JSON", QByteArray("\x01\x02 no es un catálogo") },
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(CatalogVolume::decode(bytes));
        QFile file(Catalog::volumeFilePath(kUUID));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();

        ASSERT_EQ(card.run(), 3);
        const QStringList aside = keptAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(aside.first()), bytes);
        // The copy names no volume of its own.
        EXPECT_EQ(Catalog::catalogVolumeIDs(), QStringList { kUUID });
        // Made again from the images: every entry with its thumbnail.
        const CatalogVolume volume = stored();
        EXPECT_EQ(thumbnails(volume), first);
        expectPackMatches(volume);
        ASSERT_TRUE(QFile::remove(aside.first()));
    }
}

TEST(CatalogRun, AThumbnailOutsideThePreviousPackIsMadeAgainAtOnce)
{
    Card card;
    ASSERT_EQ(card.run(), 3);
    CatalogVolume volume = stored();
    const QHash<QString, QByteArray> first = thumbnails(volume);
    // The second entry's thumbnail said to lie past the end of the pack.
    ASSERT_GT(volume.entries[1].tl, 0);
    volume.entries[1].to = fileBytes(Catalog::packPath(kUUID)).size() + 10;
    QFile file(Catalog::volumeFilePath(kUUID));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*volume.encoded());
    file.close();

    ASSERT_EQ(card.run(), 3);
    const CatalogVolume second = stored();
    EXPECT_EQ(thumbnails(second), first);
    expectPackMatches(second);
}

TEST(CatalogRun, AThumbnailThatCannotBeCopiedIsLostAloneAndMadeAgainByTheNextRun)
{
    Card card;
    ASSERT_EQ(card.run(), 3);
    const CatalogVolume volume = stored();
    const QHash<QString, QByteArray> first = thumbnails(volume);
    const QString raw = "DCIM/100CANON/IMG_0003.CR2";
    const CatalogEntry *lost = entryNamed(volume, raw);
    ASSERT_TRUE(lost);
    // The RAW's thumbnail lies last in the pack; a new image comes after it.
    ASSERT_EQ(lost->to + lost->tl, fileBytes(Catalog::packPath(kUUID)).size());
    FixtureMaker::JpegOptions added;
    added.size = QSize(400, 300);
    added.fill = Qt::darkGreen;
    ASSERT_TRUE(FixtureMaker::writeJpeg(card.root + "/DCIM/100CANON/IMG_0004.JPG", added));

    // Once the run has the previous pack open, the RAW's thumbnail can no longer be read whole
    // from it.
    const qint64 cut = lost->to + lost->tl / 2;
    bool cutDone = false;
    const auto cutPack = [&](const CatalogProgress &progress) {
        if (!cutDone && progress.phase == QStringLiteral("Leyendo datos y miniaturas"))
            cutDone = QFile::resize(Catalog::packPath(kUUID), cut);
    };
    ASSERT_EQ(card.run(LoadToken(), cutPack), 4);
    ASSERT_TRUE(cutDone);
    const CatalogVolume second = stored();
    expectPackMatches(second);
    QHash<QString, QByteArray> expected = first;
    expected.insert(raw, QByteArray());
    const QHash<QString, QByteArray> secondThumbnails = thumbnails(second);
    EXPECT_FALSE(secondThumbnails.value("DCIM/100CANON/IMG_0004.JPG").isEmpty());
    expected.insert(
        "DCIM/100CANON/IMG_0004.JPG", secondThumbnails.value("DCIM/100CANON/IMG_0004.JPG"));
    EXPECT_EQ(secondThumbnails, expected);
    // Its data stays; its time no longer matches the file's, so the next run reads it again.
    const CatalogEntry *without = entryNamed(second, raw);
    ASSERT_TRUE(without);
    EXPECT_EQ(without->to, 0);
    EXPECT_EQ(without->c, 2);
    EXPECT_EQ(without->meta.toJson(), lost->meta.toJson());
    EXPECT_GT(std::abs(without->mtime - modifiedSeconds(card.root + '/' + raw)), 1.0);

    ASSERT_EQ(card.run(), 4);
    const CatalogVolume third = stored();
    expectPackMatches(third);
    expected.insert(raw, first.value(raw));
    EXPECT_EQ(thumbnails(third), expected);
    EXPECT_NEAR(entryNamed(third, raw)->mtime, modifiedSeconds(card.root + '/' + raw), 0.001);
}
