// File names as the disk stores them: names that are not valid UTF-8 and names that differ only
// in letter case are each their own photo, with a thumbnail and marks that reach that file.

#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "marks/Marks.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "marks/XMPMarkValues.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Moves `from` (a path Qt can name) to the raw byte path `to`.
bool moveToBytes(const QString &from, const QByteArray &to)
{
    return ::rename(QFile::encodeName(from).constData(), to.constData()) == 0;
}

// The marks attribute of the entry at the raw byte path, read by the kernel, not by the code
// under test; nothing when it has none.
std::optional<Marks> marksAt(const QByteArray &path)
{
    const QByteArray key = ExtendedAttributes::systemName(MarksStore::attributeName());
    char buffer[4096];
    const ssize_t size = ::lgetxattr(path.constData(), key.constData(), buffer, sizeof buffer);
    if (size < 0)
        return std::nullopt;
    return Marks::decode(QByteArray(buffer, int(size)));
}

// Removes, when the test ends, entries whose names Qt cannot reach (QTemporaryDir leaves them).
struct UnlinkedAtEnd
{
    QList<QByteArray> paths;
    ~UnlinkedAtEnd()
    {
        for (const QByteArray &path : std::as_const(paths))
            ::unlink(path.constData());
    }
};

bool keepsUserAttributes(const QByteArray &path)
{
    if (::lsetxattr(path.constData(), "user.kavlo.probe", "1", 1, 0) != 0)
        return false;
    ::lremovexattr(path.constData(), "user.kavlo.probe");
    return true;
}

} // namespace

TEST(FileNames, EveryNameDecodesWithoutLossAndEncodesBack)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // What decode() gives; for valid UTF-8 also what QFile::decodeName gives.
        QString text;
        bool validUtf8;
    };
    const auto escaped = [](std::initializer_list<uchar> bytes) {
        QString text;
        for (const uchar byte : bytes)
            text.append(QChar(char16_t(0xDC00 + byte)));
        return text;
    };
    const QList<Case> cases = {
        { "ASCII", "IMG_0001.JPG", QStringLiteral("IMG_0001.JPG"), true },
        { "two-byte letters", "A\xc3\xb1o.jpg", QStringLiteral("Año.jpg"), true },
        { "four-byte character", "\xf0\x9f\x93\xb7.jpg", QStringLiteral("📷.jpg"), true },
        { "a byte that starts nothing", "bad\xff.jpg",
            QStringLiteral("bad") + escaped({ 0xff }) + QStringLiteral(".jpg"), false },
        { "another such byte", "bad\xfe.jpg",
            QStringLiteral("bad") + escaped({ 0xfe }) + QStringLiteral(".jpg"), false },
        { "Latin-1 name", "caf\xe9.jpg", QStringLiteral("caf") + escaped({ 0xe9 }) + ".jpg",
            false },
        { "a lone continuation byte", "\x80", escaped({ 0x80 }), false },
        { "a sequence cut short at the end", "x\xc3", QStringLiteral("x") + escaped({ 0xc3 }),
            false },
        { "an overlong slash", "\xc0\xaf", escaped({ 0xc0, 0xaf }), false },
        { "an encoded surrogate", "\xed\xa0\x80", escaped({ 0xed, 0xa0, 0x80 }), false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", escaped({ 0xf4, 0x90, 0x80, 0x80 }), false },
        { "valid and invalid mixed", "\xc3\xb1\xff\xc3\xb1",
            QStringLiteral("ñ") + escaped({ 0xff }) + QStringLiteral("ñ"), false },
    };
    QSet<QString> decoded;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = FileNames::decode(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(FileNames::encode(text), c.bytes);
        if (c.validUtf8) {
            EXPECT_EQ(text, QFile::decodeName(c.bytes));
        }
        decoded.insert(text);
    }
    // No two names read alike.
    EXPECT_EQ(decoded.size(), cases.size());
}

TEST(FileNames, AFolderOrAFileIsFoundByItsBytesWhateverItsName)
{
    TempDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir(QByteArray(root + "/Boda\xff").constData(), 0777), 0);
    ASSERT_EQ(::mkdir(QByteArray(root + "/Boda").constData(), 0777), 0);
    const int file
        = ::open(QByteArray(root + "/foto\xe9.jpg").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::symlink(QByteArray(root + "/Boda\xff").constData(),
                  QByteArray(root + "/enlace\xfe").constData()),
        0);
    ASSERT_EQ(::symlink(QByteArray(root + "/falta\xff").constData(),
                  QByteArray(root + "/roto\xfe").constData()),
        0);
    const struct
    {
        QByteArray name;
        bool folder;
        bool exists;
    } cases[] = {
        { "Boda\xff", true, true },
        { "Boda", true, true },
        { "enlace\xfe", true, true },
        { "foto\xe9.jpg", false, true },
        { "Boda\xfe", false, false },
        // A link that leads nowhere reaches nothing.
        { "roto\xfe", false, false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name.toStdString());
        const QString path = FileNames::decode(QByteArray(root + '/' + testCase.name));
        EXPECT_EQ(FileNames::isFolder(path), testCase.folder);
        EXPECT_EQ(FileNames::exists(path), testCase.exists);
    }
}

TEST(FileNames, TextNoNameDecodesToIsWrittenAsQtWritesIt)
{
    // A lone high surrogate is never made by decode(): it becomes U+FFFD, as with Qt.
    const QString text = QStringLiteral("a") + QChar(char16_t(0xD800)) + QStringLiteral("b");
    EXPECT_EQ(FileNames::encode(text), QFile::encodeName(text));
    // Text with characters beyond the basic plane is plain UTF-8.
    const QString photo = QStringLiteral("/fotos/📷 año.jpg");
    EXPECT_EQ(FileNames::encode(photo), photo.toUtf8());
}

// What another program is given, and what Kavlo reads from the URLs it is given: a file's URL
// names its bytes, percent-encoded, whatever they are.
TEST(FileNames, AFilesUrlNamesItsBytes)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        QByteArray url;
    } cases[] = {
        { "plain", "/fotos/IMG_0001.JPG", "file:///fotos/IMG_0001.JPG" },
        { "UTF-8", "/fotos/a\xc3\xb1o.jpg", "file:///fotos/a%C3%B1o.jpg" },
        { "signs a URL gives a meaning", "/f/a #1?x=%.jpg;(1)+@",
            "file:///f/a%20%231%3Fx=%25.jpg;(1)+@" },
        { "a byte that is not UTF-8", "/fotos/Boda\xff/a.jpg", "file:///fotos/Boda%FF/a.jpg" },
        { "Latin-1 bytes", "/f/a\xf1o\xe9.jpg", "file:///f/a%F1o%E9.jpg" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FileNames::decode(c.bytes);
        const QUrl url = FileNames::toUrl(path);
        EXPECT_EQ(url.toEncoded(), c.url);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(FileNames::fromUrl(url), path);
        // As another program writes it.
        EXPECT_EQ(FileNames::fromUrl(QUrl::fromEncoded(c.url)), path);
        if (path == QFile::decodeName(c.bytes)) {
            EXPECT_EQ(url, QUrl::fromLocalFile(path));
            EXPECT_EQ(FileNames::fromUrl(QUrl::fromLocalFile(path)), path);
        }
    }
    // Qt's own way loses the byte.
    EXPECT_NE(QUrl::fromLocalFile(FileNames::decode("/a\xff")).toEncoded(), "file:///a%FF");
    EXPECT_EQ(FileNames::fromUrl(QUrl(QStringLiteral("https://example.org/a.jpg"))), QString());
    EXPECT_EQ(FileNames::fromUrl(QUrl(QStringLiteral("file://localhost/fotos/a.jpg"))),
        QStringLiteral("/fotos/a.jpg"));
}

TEST(FileNames, CaseMappingsKeepTheBytesOfNamesThatAreNotUtf8)
{
    struct Case
    {
        const char *what;
        QByteArray name;
        QByteArray lower;
        QByteArray upper;
        QByteArray folded;
    };
    const QList<Case> cases = {
        { "ASCII", "IMG_1.Jpg", "img_1.jpg", "IMG_1.JPG", "img_1.jpg" },
        { "a byte after a capital", "CAF\xe9.JPG", "caf\xe9.jpg", "CAF\xe9.JPG", "caf\xe9.jpg" },
        { "a byte in a lower-case name", "caf\xe9.jpg", "caf\xe9.jpg", "CAF\xe9.JPG",
            "caf\xe9.jpg" },
        { "bytes between two-byte letters", "\xc3\x89T\xc3\x89\xff\xc3\x91",
            "\xc3\xa9t\xc3\xa9\xff\xc3\xb1", "\xc3\x89T\xc3\x89\xff\xc3\x91",
            "\xc3\xa9t\xc3\xa9\xff\xc3\xb1" },
        // Folding and lowering differ on the final sigma.
        { "Greek around a byte", "\xce\xa3\xe9\xcf\x82", "\xcf\x83\xe9\xcf\x82",
            "\xce\xa3\xe9\xce\xa3", "\xcf\x83\xe9\xcf\x83" },
        { "a character beyond the basic plane",
            "\xf0\x9f\x93\xb7"
            "A\xe9",
            "\xf0\x9f\x93\xb7"
            "a\xe9",
            "\xf0\x9f\x93\xb7"
            "A\xe9",
            "\xf0\x9f\x93\xb7"
            "a\xe9" },
        { "bytes only", "\xff\xfe", "\xff\xfe", "\xff\xfe", "\xff\xfe" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = FileNames::decode(c.name);
        EXPECT_EQ(FileNames::encode(FileNames::toLower(name)).toHex(), c.lower.toHex());
        EXPECT_EQ(FileNames::encode(FileNames::toUpper(name)).toHex(), c.upper.toHex());
        EXPECT_EQ(FileNames::encode(FileNames::toCaseFolded(name)).toHex(), c.folded.toHex());
    }
    // Valid names map as Qt maps them.
    const QString valid = QStringLiteral("Stra\u00dfe \u03a3\u03c2 \U0001F4F7 \u00c9t\u00e9");
    EXPECT_EQ(FileNames::toLower(valid), valid.toLower());
    EXPECT_EQ(FileNames::toUpper(valid), valid.toUpper());
    EXPECT_EQ(FileNames::toCaseFolded(valid), valid.toCaseFolded());
}

// A folder of files whose names Qt would read alike: two names that differ only in a byte that
// is not UTF-8, two that differ only in letter case, and a link to a photo outside the folder.
// Each is its own photo, has a thumbnail, and a mark set on it lands on that very file only.
TEST(FolderNames, EveryFileIsItsOwnPhotoWithItsThumbnailAndItsMarks)
{
    TempDir dir;
    TempDir outside;
    UnlinkedAtEnd unlinked;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    const QString folder = dir.mkdir(QStringLiteral("Sesion"));
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QList<QByteArray> names = { "bad\xff.jpg", "bad\xfe.jpg", "dup.JPG", "Dup.jpg" };
    QSet<QByteArray> paths;
    for (int i = 0; i < names.size(); ++i) {
        FixtureMaker::JpegOptions options;
        options.fill = QColor(40 * i, 80, 120);
        const QString made = dir.filePath(QStringLiteral("made.jpg"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(made, options));
        const QByteArray path = folderBytes + '/' + names.at(i);
        ASSERT_TRUE(moveToBytes(made, path));
        unlinked.paths.append(path);
        paths.insert(path);
    }
    // A RAW file's thumbnail comes from its embedded preview.
    const QString raw = dir.copy(fixturePath(QStringLiteral("raw-with-preview/preview1600.cr2")));
    const QByteArray rawPath = folderBytes + "/raw\xfd.cr2";
    ASSERT_TRUE(moveToBytes(raw, rawPath));
    unlinked.paths.append(rawPath);
    ASSERT_EQ(::chmod(rawPath.constData(), 0644), 0);
    paths.insert(rawPath);
    if (!keepsUserAttributes(*paths.cbegin()))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    const QString target = outside.filePath(QStringLiteral("ajena.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(target, {}));
    const QByteArray link = folderBytes + "/p.jpg";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
    paths.insert(link);

    AppState state(preferences);
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(folder, false, false);
    ASSERT_TRUE(loaded.wait(30000));

    const AppState::PhotoList photos = state.photos();
    ASSERT_EQ(photos.size(), paths.size());
    // Each file gets a rating of its own (1 to 5); the link gets one too.
    QHash<QByteArray, int> ratings;
    int filesRated = 0;
    for (const std::shared_ptr<Photo> &photo : photos) {
        const QByteArray path = FileNames::encode(photo->url());
        SCOPED_TRACE(path.toHex().toStdString());
        EXPECT_TRUE(paths.contains(path));
        EXPECT_EQ(photo->files(), QStringList { photo->url() });
        const DecodedImage thumbnail
            = ImagePipeline::decodeImageLabelled(photo->previewURL(), photo->previewIsRaw(), 64);
        EXPECT_FALSE(thumbnail.image.isNull());
        if (path == rawPath) {
            EXPECT_EQ(thumbnail.label, ImagePipeline::labelRawJpeg);
        }
        const int rating = path == link ? 5 : ++filesRated;
        ratings.insert(path, rating);
        state.setRating(rating, AppState::PhotoList { photo });
    }
    EXPECT_EQ(ratings.size(), paths.size());
    flushMarkWrites();

    for (auto it = ratings.cbegin(); it != ratings.cend(); ++it) {
        SCOPED_TRACE(it.key().toHex().toStdString());
        if (it.key() == link)
            continue;
        const std::optional<Marks> marks = marksAt(it.key());
        ASSERT_TRUE(marks);
        EXPECT_EQ(marks->r.value_or(-1), it.value());
    }
    // The link's target, outside the folder, is left as it was.
    EXPECT_FALSE(marksAt(QFile::encodeName(target)));

    // The folder's marks file keeps one record for each name that is not UTF-8, read back by
    // the same name the scan gave the photo.
    const MarksFile::Read read
        = MarksFile::readFile(folder + QLatin1Char('/') + MarksFile::fileName());
    ASSERT_EQ(read.state, MarksFile::ReadState::ok);
    ASSERT_TRUE(read.file);
    for (const QByteArray &name :
        { QByteArray("bad\xff.jpg"), QByteArray("bad\xfe.jpg"), QByteArray("raw\xfd.cr2") }) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString key = MarksFile::fileKey(FileNames::decode(name));
        const auto record = read.file->marks.constFind(key);
        ASSERT_NE(record, read.file->marks.cend());
        EXPECT_EQ(record->r.value_or(-1), ratings.value(folderBytes + '/' + name));
    }
    // Names alike but for letter case keep a record each, under their own names.
    for (const QString &name : { QStringLiteral("dup.JPG"), QStringLiteral("Dup.jpg") }) {
        SCOPED_TRACE(name.toStdString());
        const auto record = read.file->marks.constFind(name);
        ASSERT_NE(record, read.file->marks.cend());
        EXPECT_EQ(record->r.value_or(-1), ratings.value(folderBytes + '/' + name.toUtf8()));
    }

    // Opened again, every photo gets back its own rating, and no attribute is overwritten.
    AppState again(preferences);
    QSignalSpy reloaded(&again, &AppState::folderLoaded);
    again.goToFolder(folder, false, false);
    ASSERT_TRUE(reloaded.wait(30000));
    ASSERT_EQ(again.photos().size(), paths.size());
    for (const std::shared_ptr<Photo> &photo : again.photos()) {
        const QByteArray path = FileNames::encode(photo->url());
        SCOPED_TRACE(path.toHex().toStdString());
        EXPECT_EQ(photo->marks().r.value_or(-1), ratings.value(path));
    }
    flushMarkWrites();
    for (auto it = ratings.cbegin(); it != ratings.cend(); ++it) {
        if (it.key() == link)
            continue;
        const std::optional<Marks> marks = marksAt(it.key());
        ASSERT_TRUE(marks);
        EXPECT_EQ(marks->r.value_or(-1), it.value());
    }
}

// The sidecar of a photo whose name is not UTF-8 is read and rewritten at its own name, keeping
// what other programs wrote in it; exiftool reads the result.
TEST(FolderNames, ASidecarNamedInBytesThatAreNotUtf8IsRewrittenInPlace)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    UnlinkedAtEnd unlinked;
    const QString seed = dir.filePath(QStringLiteral("seed.xmp"));
    ASSERT_EQ(runTool(QStringLiteral("exiftool"),
                  { QStringLiteral("-q"), QStringLiteral("-XMP-dc:Title=Boda"), seed })
                  .exitCode,
        0);
    const QByteArray sidecar = QFile::encodeName(dir.path()) + "/bad\xff.xmp";
    ASSERT_TRUE(moveToBytes(seed, sidecar));
    unlinked.paths.append(sidecar);

    XMPMarkValues values;
    values.rating = 4;
    const XMPStore::WriteResult result
        = XMPStore::shared().writeMarks(values, FileNames::decode(sidecar));
    EXPECT_EQ(result.status, XMPStore::WriteResult::Status::written);

    // Read back from the byte name, through a copy exiftool can be given.
    std::FILE *file = std::fopen(sidecar.constData(), "rb");
    ASSERT_NE(file, nullptr);
    QByteArray bytes(1 << 16, Qt::Uninitialized);
    bytes.truncate(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), file)));
    std::fclose(file);
    const QString check = dir.write(QStringLiteral("check.xmp"), bytes);
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-s3"), QStringLiteral("-XMP-xmp:Rating"), QStringLiteral("-XMP-dc:Title"),
            check });
    ASSERT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out.trimmed().split('\n'), (QList<QByteArray> { "4", "Boda" }));
}

// A folder or a photo handed to Kavlo (the command line, another start) by a name that is not
// UTF-8 opens that folder, with that photo current.
TEST(FolderNames, AFolderOrAPhotoHandedOverByItsBytesIsOpened)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    const QByteArray folder = QFile::encodeName(dir.path()) + "/Sesi\xf3n";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QList<QByteArray> photos = { folder + "/caf\xe9.jpg", folder + "/caf\xe8.jpg" };
    for (const QByteArray &photo : photos) {
        const QString made = dir.filePath(QStringLiteral("made.jpg"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(made, {}));
        ASSERT_TRUE(moveToBytes(made, photo));
    }

    struct Case
    {
        const char *what;
        QByteArray handed;
        QByteArray current; // none: whichever photo the folder opens on
    };
    const QList<Case> cases = {
        { "the folder", folder, {} },
        { "a photo", photos.at(0), photos.at(0) },
        { "the other photo", photos.at(1), photos.at(1) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppState state(preferences);
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        state.openURLs({ FileNames::decode(c.handed) });
        ASSERT_TRUE(loaded.wait(30000));
        ASSERT_TRUE(state.folder());
        EXPECT_EQ(FileNames::encode(*state.folder()).toHex(), folder.toHex());
        EXPECT_EQ(state.photos().size(), photos.size());
        ASSERT_TRUE(state.current());
        if (!c.current.isEmpty()) {
            EXPECT_EQ(FileNames::encode(state.current()->url()).toHex(), c.current.toHex());
        }
    }
}
