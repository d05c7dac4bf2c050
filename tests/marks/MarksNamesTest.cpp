// Marks of files whose names are not UTF-8: Linux names are bytes, and every store (the folder's
// marks file, the XMP sidecars, the marks attribute) keeps a photo's marks under the very bytes
// of its name, also once letters beside those bytes are lower-cased for the file key. Text that
// names no file is never written under another name: it is refused and reported.

#include "MarksTestSupport.h"

#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/files/FileNames.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

struct NameCase
{
    const char *what;
    QByteArray name;
    // The file key's bytes.
    QByteArray key;
};

// Names whose letters change when lower-cased, beside bytes that are not UTF-8.
const QList<NameCase> &nameCases()
{
    static const QList<NameCase> cases = {
        { "capitals before bytes that are not UTF-8", "IMG\xff\xfe_1.JPG", "img\xff\xfe_1" },
        { "capitals after such a byte", "bad\xffUTF.jpg", "bad\xffutf" },
        { "a Latin-1 name in capitals", "CAF\xc9.JPG", "caf\xc9" },
        { "a letter beyond ASCII beside a stray byte", "\xc3\x89T\xc3\x89\xfe.jpg",
            "\xc3\xa9t\xc3\xa9\xfe" },
        { "an encoded surrogate", "A\xed\xa0\x80.JPG", "a\xed\xa0\x80" },
        { "a character beyond the basic plane", "\xf0\x9f\x93\xb7X\xfd.jpg",
            "\xf0\x9f\x93\xb7x\xfd" },
        { "already lower case", "bad\xfc.jpg", "bad\xfc" },
    };
    return cases;
}

bool exists(const QByteArray &path)
{
    struct stat status = {};
    return ::lstat(path.constData(), &status) == 0;
}

// The names in a folder, as bytes.
QList<QByteArray> entries(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Empties a folder when the test ends: QTemporaryDir cannot reach names that are not UTF-8.
struct EmptiedAtEnd
{
    QByteArray folder;
    ~EmptiedAtEnd()
    {
        for (const QByteArray &name : entries(folder))
            ::unlink(QByteArray(folder + '/' + name).constData());
    }
};

// A small JPEG at a path given in bytes.
bool jpegAt(const TempDir &dir, const QByteArray &path)
{
    const QString made = dir.filePath(QStringLiteral("made.jpg"));
    return FixtureMaker::writeJpeg(made, {})
        && ::rename(QFile::encodeName(made).constData(), path.constData()) == 0;
}

QByteArray readBytes(const QByteArray &path)
{
    QFile file;
    if (!FileNames::openForReading(file, FileNames::decode(path)))
        return {};
    return file.readAll();
}

bool hasMarksAttribute(const QByteArray &path)
{
    const QByteArray name = ExtendedAttributes::systemName(MarksStore::attributeName());
    return ::lgetxattr(path.constData(), name.constData(), nullptr, 0) >= 0;
}

// exiftool's value of one tag of a file named in bytes: the name goes in an argument file, which
// exiftool reads as bytes.
QByteArray exiftoolValue(const TempDir &dir, const QByteArray &path, const QString &tag)
{
    const QString arguments = dir.write(
        QStringLiteral("exiftool.args"), "-s3\n-n\n-" + tag.toUtf8() + "\n" + path + "\n");
    const ToolResult result
        = runTool(QStringLiteral("exiftool"), { QStringLiteral("-@"), arguments });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return result.out.trimmed();
}

// Collects what the store reports to the user while it lives.
class Reports final
{
public:
    Reports()
    {
        MarksStore::shared().setOnError([this](const QString &text) { m_texts.append(text); });
    }
    ~Reports() { MarksStore::shared().setOnError({}); }
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

} // namespace

TEST(MarksNames, FileKeysKeepTheBytesOfEveryName)
{
    QSet<QString> keys;
    for (const NameCase &c : nameCases()) {
        SCOPED_TRACE(c.what);
        const QString key
            = MarksFile::fileKey(QStringLiteral("/fotos/") + FileNames::decode(c.name));
        EXPECT_EQ(FileNames::encode(key).toHex(), c.key.toHex());
        EXPECT_EQ(key, FileNames::decode(c.key));
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), nameCases().size());
    // Names alike but for a byte that is not UTF-8 keep keys of their own.
    EXPECT_NE(MarksFile::fileKey(FileNames::decode("IMG\xff.JPG")),
        MarksFile::fileKey(FileNames::decode("IMG\xfe.JPG")));
    // Valid names are lower-cased as before.
    EXPECT_EQ(MarksFile::fileKey(QStringLiteral("/fotos/ÉTÉ_Ñ.JPG")), QStringLiteral("été_ñ"));
}

// Each name marked by a process of its own (the probe, given the name's bytes); the folder's
// file, read by Python's JSON reader and by a new load with no attribute left to help, gives
// every mark back under the same bytes.
TEST(MarksNames, TheFolderFileKeepsEveryNameAsItsBytes)
{
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.mkdir(QStringLiteral("Sesion")));
    const EmptiedAtEnd emptied { folder };
    QHash<QByteArray, int> ratings;
    int rating = 0;
    for (const NameCase &c : nameCases()) {
        SCOPED_TRACE(c.what);
        const QByteArray path = folder + '/' + c.name;
        ASSERT_TRUE(jpegAt(dir, path));
        rating = rating % 5 + 1;
        ratings.insert(c.key, rating);
        const ToolResult run = runProbeWithBytes(
            { "marks", "set", "--files", path, "--rating", QByteArray::number(rating) });
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    }

    const QByteArray file = folder + "/.kavlo.json";
    const QByteArray bytes = readBytes(file);
    // No name became U+FFFD.
    EXPECT_FALSE(bytes.contains("\xef\xbf\xbd")) << bytes.toStdString();
    const MarksFile::Read read = MarksFile::readFile(FileNames::decode(file));
    ASSERT_EQ(read.state, MarksFile::ReadState::ok);
    EXPECT_EQ(read.file->marks.size(), nameCases().size());
    for (const NameCase &c : nameCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            read.file->marks.value(FileNames::decode(c.key)).r.value_or(0), ratings.value(c.key));
    }

    // Another program's JSON reader gives the same bytes back (Python keeps each escaped byte
    // as a lone surrogate, written back as that byte).
    if (hasTool(QStringLiteral("python3"))) {
        const ToolResult python = runTool(QStringLiteral("python3"),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "import json, sys\n"
                    "marks = json.loads(sys.stdin.buffer.read().decode('utf-8'))['marks']\n"
                    "for key in sorted(marks):\n"
                    "    print(key.encode('utf-8', 'surrogateescape').hex(),\n"
                    "          marks[key].get('r'))\n") },
            bytes);
        ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
        QStringList expected;
        for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
            expected.append(QString::fromLatin1(it.key().toHex()) + QLatin1Char(' ')
                + QString::number(it.value()));
        expected.sort();
        QStringList lines = QString::fromUtf8(python.out.trimmed()).split(QLatin1Char('\n'));
        lines.sort();
        EXPECT_EQ(lines, expected);
    }

    // Opened again with no attribute to fall back on, every photo has its own rating.
    for (const NameCase &c : nameCases())
        ::lremovexattr(QByteArray(folder + '/' + c.name).constData(),
            ExtendedAttributes::systemName(MarksStore::attributeName()).constData());
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(FileNames::decode(folder), false, false);
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_EQ(state.photos().size(), nameCases().size());
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        const QByteArray key = FileNames::encode(photo->marksKey());
        SCOPED_TRACE(key.toHex().toStdString());
        EXPECT_EQ(photo->rating(), ratings.value(key));
    }
}

// In XMP storage a photo's sidecar is found by its bytes, also when it is spelled in other
// letters ("BAD\xff.XMP" beside "bad\xff.jpg"), read by the load and rewritten at its own name;
// exiftool reads it by that name.
TEST(MarksNames, SidecarsAreFoundReadAndWrittenByTheirBytes)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    struct SidecarCase
    {
        const char *what;
        QByteArray photo;
        // The sidecar there is before the mark, with a rating of 2 written by exiftool; none
        // when empty. The mark writes this one, or the photo's name with ".xmp".
        QByteArray sidecar;
    };
    const QList<SidecarCase> cases = {
        { "a new sidecar", "IMG\xff\xfe_1.JPG", {} },
        { "a sidecar in capitals", "bad\xffutf.jpg", "BAD\xffUTF.XMP" },
        { "a sidecar in small letters", "CAF\xc9.JPG", "caf\xc9.xmp" },
        { "the photo's own spelling", "A\xed\xa0\x80.JPG", "A\xed\xa0\x80.xmp" },
    };
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.mkdir(QStringLiteral("Sesion")));
    const EmptiedAtEnd emptied { folder };
    for (const SidecarCase &c : cases) {
        ASSERT_TRUE(jpegAt(dir, folder + '/' + c.photo));
        if (c.sidecar.isEmpty())
            continue;
        const QString seed = dir.filePath(QStringLiteral("seed.xmp"));
        QFile::remove(seed);
        ASSERT_EQ(runTool(QStringLiteral("exiftool"),
                      { QStringLiteral("-q"), QStringLiteral("-XMP-xmp:Rating=2"),
                          QStringLiteral("-XMP-dc:Title=Boda"), seed })
                      .exitCode,
            0);
        const QByteArray sidecar = folder + '/' + c.sidecar;
        ASSERT_EQ(::rename(QFile::encodeName(seed).constData(), sidecar.constData()), 0);
    }

    // A load reads the sidecars that are there.
    const ToolResult read = runProbeWithBytes({ "marks", "read", folder, "--storage", "xmp" });
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonObject stored = QJsonDocument::fromJson(read.out).object();
    for (const SidecarCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = MarksFile::fileKey(FileNames::decode(c.photo));
        ASSERT_TRUE(stored.contains(key)) << read.out.toStdString();
        EXPECT_EQ(stored.value(key).toObject().value(QStringLiteral("r")).toInt(),
            c.sidecar.isEmpty() ? 0 : 2);
    }

    for (const SidecarCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult run = runProbeWithBytes({ "marks", "set", "--storage", "xmp", "--files",
            folder + '/' + c.photo, "--rating", "4", "--color", "3" });
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        const QByteArray base = c.photo.left(c.photo.lastIndexOf('.'));
        const QByteArray sidecar = folder + '/' + (c.sidecar.isEmpty() ? base + ".xmp" : c.sidecar);
        ASSERT_TRUE(exists(sidecar));
        EXPECT_EQ(exiftoolValue(dir, sidecar, QStringLiteral("XMP-xmp:Rating")), "4");
        EXPECT_EQ(exiftoolValue(dir, sidecar, QStringLiteral("ColorClass")), "3");
        if (!c.sidecar.isEmpty()) {
            EXPECT_EQ(exiftoolValue(dir, sidecar, QStringLiteral("XMP-dc:Title")), "Boda");
        }
    }
    // One sidecar per photo, none under another name.
    int sidecars = 0;
    for (const QByteArray &name : entries(folder)) {
        EXPECT_FALSE(name.contains("\xef\xbf\xbd")) << name.toHex().toStdString();
        if (name.toLower().endsWith(".xmp"))
            ++sidecars;
    }
    EXPECT_EQ(sidecars, cases.size());
}

// Text that names no file (a lone surrogate no name decodes to) would be written as U+FFFD,
// which is another name, here that of a photo beside it: neither the folder's file, nor a
// sidecar, nor that photo's attribute receives the marks, and the user is told.
TEST(MarksNames, TextThatNamesNoFileIsRefusedAndReported)
{
    for (const QString &storage : { QStringLiteral("folderFile"), QStringLiteral("xmp") }) {
        SCOPED_TRACE(storage.toStdString());
        const PreferenceScope scope(QStringLiteral("marksStorage"), storage);
        TempDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const EmptiedAtEnd emptied { folder };
        // "IMG\uFFFD.JPG": what the text below would be written as.
        const QByteArray other = folder + "/IMG\xef\xbf\xbd.JPG";
        ASSERT_TRUE(jpegAt(dir, other));
        const bool attributes
            = ExtendedAttributes::set(FileNames::decode(other), QStringLiteral("kavlo.probe"), "1")
            == ExtendedAttributes::Status::Ok;

        const QString text = dir.path() + QStringLiteral("/IMG") + QChar(char16_t(0xD800))
            + QStringLiteral(".JPG");
        ASSERT_FALSE(FileNames::isExact(text));
        ScannedItem item;
        item.url = text;
        item.previewURL = text;
        item.files = { text };
        item.sidecarURL = dir.path() + QStringLiteral("/IMG") + QChar(char16_t(0xD800))
            + QStringLiteral(".xmp");
        const std::shared_ptr<Photo> photo = Photo::make(item);

        const Reports reports;
        AppState state(Preferences::shared());
        state.book().setFolderMarks(dir.path(), {});
        photo->setRating(3);
        state.storeMarks(photo);
        flushMarkWrites();
        ASSERT_TRUE(waitUntil([&] { return !reports.texts().isEmpty(); }));

        EXPECT_TRUE(reports.texts().first().contains(
            QStringLiteral("no se puede escribir tal cual en el disco")))
            << reports.texts().first().toStdString();
        if (attributes) {
            EXPECT_FALSE(hasMarksAttribute(other));
        }
        EXPECT_FALSE(exists(folder + "/IMG\xef\xbf\xbd.xmp"));
        const std::optional<MarksFile> file = MarksFile::load(dir.path());
        EXPECT_TRUE(!file || file->marks.isEmpty());
        // The other photo's own marks are still read as its own.
        EXPECT_FALSE(MarksStore::readXattr(text, MarksStore::attributeName()));
    }
}

// The probe's folder commands open a folder whose name is not UTF-8, given its bytes.
TEST(MarksNames, TheProbeLoadsAndMarksAFolderNamedInBytes)
{
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/Sesi\xf3n";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(jpegAt(dir, QByteArray(folder + "/caf\xe9.jpg")));
    struct Case
    {
        const char *what;
        QList<QByteArray> arguments;
        QByteArray expected;
    };
    const QList<Case> cases = {
        { "load", { "load", folder }, R"("visible":["caf\udce9.jpg"])" },
        { "keys", { "keys", folder, "3" }, R"("caf\udce9.jpg":{"c":3})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult run = runProbeWithBytes(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.expected)) << run.out.toStdString();
    }
}
