// The pure parts of the built-in FTP server: virtual paths, file names, addresses, active data
// targets, the password comparison, the JPEG completeness check and placing a finished upload.

#include "imaging/JpegStream.h"
#include "support/TempDir.h"
#include "tether/TetherTestHelpers.h"
#include "tether/FTPAddresses.h"
#include "tether/FTPFiles.h"
#include "tether/FTPNames.h"

#include <QDir>
#include <QFile>
#include <QNetworkAddressEntry>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The argument is walked piece by piece from cwd, or from the root when it starts with a slash.
// "." and empty pieces are skipped, and ".." drops one level but stops at the root: from /a/b,
// "../../../c" climbs to /a, then /, stays there, and ends at /c. An empty argument leaves cwd as
// it is.
TEST(FtpPaths, ResolvePathWalksTheVirtualTree)
{
    struct Case
    {
        const char *cwd;
        const char *argument;
        const char *expected;
    };
    // A backslash is an ordinary character here, so "..\x" is one odd name and not a step up.
    // FTP::fileName, tested below, does split at backslashes.
    const Case cases[] = {
        { "/", "..", "/" },
        { "/", "../..", "/" },
        { "/x", "a/./b/../c", "/x/a/c" },
        { "/x", "//a//b/", "/a/b" },
        { "/x", "/", "/" },
        { "/x/y", "", "/x/y" },
        { "/x", "...", "/x/..." },
        { "/", "DCIM", "/DCIM" },
        { "/DCIM", "100CANON", "/DCIM/100CANON" },
        { "/DCIM", "..\\x", "/DCIM/..\\x" },
        { "/a/b", "../../../c", "/c" },
    };
    for (const Case &c : cases) {
        // EXPECT failures do not stop the loop, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(c.cwd) + " + " + c.argument);
        EXPECT_EQ(FTP::resolvePath(QString::fromUtf8(c.cwd), QString::fromUtf8(c.argument)),
            QString::fromUtf8(c.expected));
    }
}

// Both kinds of slash separate here, and blanks around the last component go while those inside
// stay. What remains must still be an acceptable name: "DCIM/" leaves nothing after the slash, and
// the blank before ".hidden.jpg" does not get a hidden name through.
TEST(FtpPaths, FileNameKeepsTheLastComponentOnly)
{
    const QString folder = QStringLiteral("/srv/fotos");
    struct Case
    {
        const char *argument;
        const char *expected; // nullptr: no name
    };
    const Case cases[] = {
        { "/DCIM/100CAMERA/IMG_0001.JPG", "IMG_0001.JPG" },
        { "C:\\DCIM\\IMG_0001.JPG", "IMG_0001.JPG" },
        { "../x.jpg", "x.jpg" },
        { "..\\..\\x.jpg", "x.jpg" },
        { "DCIM/", nullptr },
        { "  IMG 0001.JPG\t", "IMG 0001.JPG" },
        { "/a/ .hidden.jpg", nullptr },
        { "..", nullptr },
        { "notes.txt", nullptr },
        { "IMG_0001", nullptr },
        { "", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        const std::optional<QString> name = FTP::fileName(folder, QString::fromUtf8(c.argument));
        // The two outcomes need separate checks: a null expected text would become a null QString,
        // which is not equal to an empty optional. The name is dereferenced for the message only
        // when the expectation fails, that is, when there is a name.
        if (c.expected)
            EXPECT_EQ(name, QString::fromUtf8(c.expected));
        else
            EXPECT_FALSE(name.has_value()) << name->toStdString();
    }
}

// Whatever folder receives the uploads, the name stays a direct child of it.
TEST(FtpPaths, FileNameInAnyFolder)
{
    // The same rule under awkward spellings of the folder: a trailing slash, a doubled one, and
    // the root itself. Joining "/" and a name with a slash gives "//IMG_0001.JPG", so comparing
    // paths as plain text would not do for these rows.
    for (const char *folder : { "/srv/fotos", "/srv/fotos/", "/srv//fotos", "/", "//" }) {
        SCOPED_TRACE(folder);
        const QString folderPath = QString::fromUtf8(folder);
        EXPECT_EQ(FTP::fileName(folderPath, QStringLiteral("/DCIM/IMG_0001.JPG")),
            QStringLiteral("IMG_0001.JPG"));
        EXPECT_EQ(FTP::fileName(folderPath, QStringLiteral("../IMG_0002.JPG")),
            QStringLiteral("IMG_0002.JPG"));
        EXPECT_FALSE(FTP::fileName(folderPath, QStringLiteral("..")).has_value());
        EXPECT_FALSE(FTP::fileName(folderPath, QStringLiteral("DCIM/")).has_value());
    }
}

// A name passes when it has a known extension, no leading dot, no separator or colon, no control
// or text-direction character, and fits the length limit. An extension alone is not enough:
// "notes.txt" is refused.
TEST(FtpPaths, AcceptableFileNames)
{
    struct Case
    {
        // A QString and not a literal, so that rows can be built from single code points and from
        // long runs of one letter.
        QString name;
        bool accepted;
    };
    // The limit is 255 bytes of UTF-8, not characters: 251 letters and ".jpg" make 255 and pass,
    // 252 make 256 and fail. With a two-byte letter, 125 of them make 254 bytes and pass. U+202E
    // and U+200F are invisible but change the direction of the text, so a name could be shown
    // differently from what it is.
    const Case cases[] = {
        { QStringLiteral("IMG_0001.JPG"), true },
        { QStringLiteral("clip.WAV"), true },
        { QStringLiteral("A.xmp"), true },
        { QStringLiteral("x.tmp"), true },
        { QStringLiteral("DSC_0001.NEF"), true },
        { QStringLiteral("MVI_1.MOV"), true },
        { QStringLiteral("IMG_0001"), false },
        { QStringLiteral(".IMG_0001.JPG"), false },
        { QStringLiteral("a:b.jpg"), false },
        { QStringLiteral("a\\b.jpg"), false },
        { QStringLiteral("a/b.jpg"), false },
        { QStringLiteral("notes.txt"), false },
        { QStringLiteral("gpj.") + QChar(0x202E) + QStringLiteral("x.jpg"), false },
        { QStringLiteral("a") + QChar(0x200F) + QStringLiteral(".jpg"), false },
        { QStringLiteral("a\tb.jpg"), false },
        { QStringLiteral("a") + QChar(0x7F) + QStringLiteral(".jpg"), false },
        { QString(251, QLatin1Char('a')) + QStringLiteral(".jpg"), true },
        { QString(252, QLatin1Char('a')) + QStringLiteral(".jpg"), false },
        // 126 two-byte letters and ".jpg" make 256 bytes.
        { QString(126, QChar(0x00F1)) + QStringLiteral(".jpg"), false },
        { QString(125, QChar(0x00F1)) + QStringLiteral(".jpg"), true },
        { QString(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(FTP::isAcceptableFileName(c.name), c.accepted);
    }
}

TEST(FtpPaths, BlanksAndControlCharacters)
{
    // The no-break space and the ideographic space count as blanks too, not just the ASCII space
    // and tab.
    EXPECT_EQ(FTP::trimBlanks(QStringLiteral(" \tNOOP\u00A0\u3000")), QStringLiteral("NOOP"));
    // A stray CR is not a blank: the line keeps it and is refused.
    EXPECT_EQ(FTP::trimBlanks(QStringLiteral("NOOP\r")), QStringLiteral("NOOP\r"));
    EXPECT_TRUE(FTP::hasControlCharacters(QStringLiteral("NOOP\r")));
    // A tab at either end is a blank for trimBlanks, but one that remains inside the text is a
    // control character. The result therefore depends on whether a line is trimmed before it is
    // checked.
    EXPECT_TRUE(FTP::hasControlCharacters(QStringLiteral("STOR\ta.jpg")));
    // DEL lies above the printable ASCII characters, apart from the other ASCII controls, so a
    // test for codes below the space would miss it.
    EXPECT_TRUE(FTP::hasControlCharacters(QStringLiteral("a") + QChar(0x7F)));
    EXPECT_FALSE(FTP::hasControlCharacters(QStringLiteral("STOR año.jpg")));
    EXPECT_FALSE(FTP::hasControlCharacters(QString()));
}

// One host gives one text however its address was written: an IPv4 address mapped into IPv6
// becomes dotted, letters become lower case, and the scope after "%" is dropped. In
// "::FFFF:7F00:2", 7F00 gives 127.0 and 0002 gives 0.2, hence 127.0.0.2.
TEST(FtpAddresses, HostText)
{
    struct Case
    {
        const char *address;
        const char *expected;
    };
    const Case cases[] = {
        { "192.168.1.20", "192.168.1.20" },
        { "::ffff:192.168.1.20", "192.168.1.20" },
        { "::FFFF:7F00:2", "127.0.0.2" },
        { "FE80::1%lo", "fe80::1" },
        { "2001:DB8::A", "2001:db8::a" },
        { "::1", "::1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(FTP::hostText(QHostAddress(QString::fromUtf8(c.address))),
            QString::fromUtf8(c.expected));
    }
    // A null address has no text at all, rather than an empty one that might compare equal to
    // another.
    EXPECT_FALSE(FTP::hostText(QHostAddress()).has_value());
}

QNetworkAddressEntry interfaceEntry(const char *ip, int prefix)
{
    QNetworkAddressEntry entry;
    // The address goes first because the valid range of a prefix length depends on its protocol:
    // up to 32 for IPv4, up to 128 for IPv6.
    entry.setIp(QHostAddress(QString::fromUtf8(ip)));
    entry.setPrefixLength(prefix);
    return entry;
}

// Loopback, link-local and private addresses are local whatever the interfaces. Any other IPv4
// peer is local only when it shares a subnet with one of them, and that subnet is not too wide:
// the /16 counts, the /8 does not.
TEST(FtpAddresses, LocalPeersOverGivenInterfaces)
{
    const QList<QNetworkAddressEntry> interfaces { interfaceEntry("203.0.113.7", 24),
        interfaceEntry("198.51.100.9", 16), interfaceEntry("44.1.2.3", 8),
        interfaceEntry("2001:db8::1", 64) };
    struct Case
    {
        const char *peer;
        bool local;
    };
    const Case cases[] = {
        { "10.1.2.3", true }, { "127.0.0.2", true }, { "169.254.9.9", true },
        { "172.16.0.1", true }, { "172.31.255.255", true }, { "172.32.0.1", false },
        { "192.168.1.20", true }, { "::ffff:192.168.1.20", true }, { "::ffff:8.8.8.8", false },
        { "8.8.8.8", false }, { "203.0.113.200", true }, // on a /24 of this computer
        { "203.0.114.1", false }, { "198.51.7.7", true }, // on a /16
        { "44.9.9.9", false }, // a /8 never counts
        { "::1", true }, { "fe80::1234", true }, { "febf::1", true }, { "fec0::1", false },
        { "fd00::1", true }, { "fc12::1", true },
        { "2001:db8::2", false }, // IPv6 subnets do not count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.peer);
        EXPECT_EQ(FTP::isLocalPeer(QHostAddress(QString::fromUtf8(c.peer)), interfaces), c.local);
    }
    EXPECT_FALSE(FTP::isLocalPeer(QHostAddress(), interfaces));
    // This peer was local above thanks to the /24 alone, so without interfaces it no longer is.
    EXPECT_FALSE(FTP::isLocalPeer(QHostAddress(QStringLiteral("203.0.113.200")), {}));
}

// The argument is four address bytes and two port bytes, the high one first: 7,208 is 7 * 256 +
// 208 = 2000. Exactly six numbers must remain after unusable pieces are dropped, the address must
// be the camera's own, and the port at least 1024: 3,255 is 1023 and refused, 4,0 is 1024 and
// accepted.
TEST(FtpAddresses, PortArguments)
{
    const QString camera = QStringLiteral("192.168.1.20");
    struct Case
    {
        const char *argument;
        int port; // 0: refused
    };
    const Case cases[] = {
        { "192,168,1,20,7,208", 2000 },
        { " 192, 168 ,1,20,7,208 ", 2000 },
        { "192,168,1,20,,7,208", 2000 },
        { "192,168,1,21,7,208", 0 }, // another host
        { "192,168,1,20,3,255", 0 }, // port 1023
        { "192,168,1,20,4,0", 1024 },
        { "192,168,1,20,0,0", 0 },
        { "192,168,1,20,7", 0 },
        { "192,168,1,20,7,208,1", 0 },
        { "192,168,1,20,7,256", 0 }, // 256 is dropped, five numbers remain
        { "192,168,1,20,x,7,208", 2000 }, // an unreadable piece is dropped
        { "", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        const std::optional<FTP::Target> target
            = FTP::parsePort(QString::fromUtf8(c.argument), camera);
        // Zero can stand for "refused" because ports below 1024 are not accepted. The rest of the
        // loop reads the target, so a refused row must leave here.
        if (c.port == 0) {
            EXPECT_FALSE(target.has_value());
            continue;
        }
        // An assertion that ends the test, since the next lines dereference the target.
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->address, QHostAddress(camera));
        EXPECT_EQ(target->port, c.port);
    }
}

// The first character of the argument is the separator, so "!" serves as well as "|". Protocol 1
// goes with IPv4 and 2 with IPv6, and the address must be the peer's. The last row is protocol 2
// with a mapped address, which matches the peer's dotted form. 65536 is one more than a 16-bit
// port can hold and must not wrap round to 0.
TEST(FtpAddresses, EprtArguments)
{
    struct Case
    {
        const char *argument;
        const char *peer;
        int port; // 0: refused
    };
    const Case cases[] = {
        { "|2|fe80::1|5000|", "fe80::1", 5000 },
        { "|2|fe80::1|5000|", "fe80::2", 0 },
        { "|1|192.168.1.20|5000|", "192.168.1.20", 5000 },
        { "!1!192.168.1.20!5000!", "192.168.1.20", 5000 },
        { "|1|192.168.1.20|1023|", "192.168.1.20", 0 },
        { "|1|192.168.1.20|65536|", "192.168.1.20", 0 },
        { "|2|192.168.1.20|5000|", "192.168.1.20", 0 }, // protocol and address disagree
        { "|1|fe80::1|5000|", "fe80::1", 0 },
        { "|3|192.168.1.20|5000|", "192.168.1.20", 0 },
        { "|1|192.168.1|5000|", "192.168.1.20", 0 },
        { "|1|192.168.1.20|", "192.168.1.20", 0 },
        { "", "192.168.1.20", 0 },
        { "|2|::ffff:192.168.1.20|5000|", "192.168.1.20", 5000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        const std::optional<FTP::Target> target
            = FTP::parseEprt(QString::fromUtf8(c.argument), QString::fromUtf8(c.peer));
        if (c.port == 0)
            EXPECT_FALSE(target.has_value());
        else
            EXPECT_EQ(target ? target->port : 0, c.port);
    }
}

// Only the results are checked here, not the time taken. Texts of different lengths differ even
// when one begins with the other.
TEST(FtpAddresses, ConstantTimeEquals)
{
    struct Case
    {
        QString a;
        QString b;
        bool equal;
    };
    // The explicit length 7 keeps the final null character in the text. Without it fromUtf8 would
    // stop at the null, and the row would compare "secret" with itself.
    const Case cases[] = {
        { QStringLiteral("secret"), QStringLiteral("secret"), true },
        { QStringLiteral("secret"), QStringLiteral("Secret"), false },
        { QStringLiteral("secret"), QStringLiteral("secret2"), false },
        { QStringLiteral("secret"), QString::fromUtf8("secret\0", 7), false },
        { QString(), QString(), true },
        { QString(), QStringLiteral("a"), false },
        { QStringLiteral("año"), QStringLiteral("año"), true },
        { QStringLiteral("año"), QStringLiteral("ano"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " / " + c.b.toStdString());
        EXPECT_EQ(FTP::constantTimeEquals(c.a, c.b), c.equal);
        // Both orders are tried because a comparison that ran over the length of one side only
        // could overlook the longer tail of the other.
        EXPECT_EQ(FTP::constantTimeEquals(c.b, c.a), c.equal);
    }
}

TEST(FtpFiles, CompleteImages)
{
    TempDir dir;
    QFile sample(fixturePath(QStringLiteral("exiftool/Canon.jpg")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray whole = sample.readAll();
    // The rows below are built by cutting the last two bytes, so the sample must end exactly with
    // the end-of-image marker.
    ASSERT_TRUE(whole.endsWith("\xFF\xD9"));
    // The final marker is cut off and a long run of other bytes put in its place, so that the
    // picture's end is missing although much data follows.
    QByteArray longTail = whole.left(whole.size() - 2) + QByteArray(70000, 'x');
    longTail.replace("\xFF\xD9", "\xFF\x00");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool complete;
    };
    // What follows a whole picture does not matter, unless it starts another picture: then that
    // one must end too. So the sample twice is complete, while the sample followed by a copy one
    // byte short is not.
    const Case cases[] = {
        { "a.jpg", whole, true },
        { "a.JPEG", whole, true },
        { "a.jpg", whole.left(whole.size() - 2), false },
        { "a.jpg", whole + QByteArray(1000, '\0'), true }, // trailing bytes after the end
        { "a.jpg", whole + QByteArray(70000, '\0'), true }, // padding however long
        { "a.jpg", whole + QByteArray(70000, '\xFF'), true },
        // A trailer of a maker's or a program's own after the whole picture.
        { "a.jpg", whole + QByteArray(10, '\0') + "x", true },
        { "a.jpg", whole + "PHOTO MECHANIC TRAILER", true },
        // The start of a picture that never ends.
        { "a.jpg", whole + QByteArray("\xFF\xD8\xFF", 3), false },
        { "a.jpg", whole + whole, true }, // two pictures
        { "a.jpg", whole + QByteArray(3, '\xFF') + whole, true },
        { "a.jpg", whole + whole.left(whole.size() - 1), false },
        { "a.jpg", QByteArray("\xFF\xD9", 2), false }, // under 4 bytes
        { "a.jpg", QByteArray("ab\xFF\xD9", 4), false }, // no JPEG stream at all
        { "a.jpg", longTail, false },
        { "a.nef", whole.left(100), true }, // only JPEGs are examined
        { "a.tmp", QByteArray(), true },
    };
    int index = 0;
    for (const Case &c : cases) {
        // Many rows share the name "a.jpg", so the row number identifies the failing one. It is
        // recorded before the increment below.
        SCOPED_TRACE(index);
        // The file on disk is called f0, f1 and so on, without an extension: whether it is
        // examined as a JPEG depends on the name passed separately, as with an upload still under
        // a temporary name.
        const QString path = dir.write(QStringLiteral("f%1").arg(index++), c.bytes);
        EXPECT_EQ(FTP::isCompleteImage(path, QString::fromUtf8(c.name)), c.complete);
    }
    // A file that is not there gives true, so true means "not found to be cut short" and is no
    // proof that the file exists.
    EXPECT_TRUE(
        FTP::isCompleteImage(dir.filePath(QStringLiteral("missing")), QStringLiteral("a.jpg")));
}

TEST(FtpFiles, CameraJpegsAreCompleteAndTheirCutsAreNot)
{
    // Real files of many makers: maker notes, thumbnails, odd segments.
    const QDir samples(fixturePath(QStringLiteral("exiftool")));
    const QStringList names = samples.entryList({ QStringLiteral("*.jpg") }, QDir::Files);
    // With no samples found the loop would check nothing and the test would pass, so a minimum is
    // required.
    ASSERT_GE(names.size(), 10);
    TempDir dir;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile sample(samples.filePath(name));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray whole = sample.readAll();
        // Photo Mechanic's sample carries a trailer of its own after the end-of-image marker:
        // its picture is whole, so the upload is too.
        EXPECT_TRUE(FTP::isCompleteImage(dir.write(name, whole), name));
        // Only a cut inside that trailer leaves the picture whole.
        const qsizetype pictureEnd = name == QLatin1String("PhotoMechanic.jpg")
            ? JpegStream::jpegEnd(whole, 0).value_or(whole.size())
            : whole.size();
        // The first cut loses a single byte, half of the end marker in most samples. For a file of
        // 1000 bytes, 999, 500 and 100 are kept, all below pictureEnd, so all must be incomplete.
        // Had its picture ended at 900 with a trailer after it, the cut at 999 would count as
        // complete. The cast gives the list a single type, which the loop needs.
        for (const qsizetype keep : { whole.size() - 1, whole.size() / 2, qsizetype(100) }) {
            SCOPED_TRACE(keep);
            EXPECT_EQ(
                FTP::isCompleteImage(dir.write(name, whole.left(keep)), name), keep >= pictureEnd);
        }
    }
}

// The steps build on one another: each finds the folder as the earlier ones left it, so their
// order matters.
TEST(FtpFiles, PlaceFileNeverReplaces)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("dest"));
    // Each call writes the same path again, so an upload must be placed before the next one is
    // made.
    const auto upload = [&dir](const QByteArray &bytes) {
        return dir.write(QStringLiteral("incoming/.kavlo-upload.part"), bytes);
    };

    // A free name.
    EXPECT_EQ(FTP::placeFile(folder, upload("one"), QStringLiteral("a.jpg")),
        folder + QStringLiteral("/a.jpg"));
    // The same bytes again: the file already there stands for the upload.
    QString source = upload("one");
    EXPECT_EQ(
        FTP::placeFile(folder, source, QStringLiteral("a.jpg")), folder + QStringLiteral("/a.jpg"));
    // No second copy is made, and the upload is removed as if it had been moved.
    EXPECT_FALSE(QFile::exists(source));
    // Other bytes: the next number.
    EXPECT_EQ(FTP::placeFile(folder, upload("two"), QStringLiteral("a.jpg")),
        folder + QStringLiteral("/a-2.jpg"));
    // A dangling link counts as taken and is never written through.
    ASSERT_EQ(::symlink("/nonexistent/target.jpg",
                  QFile::encodeName(folder + QStringLiteral("/b.jpg")).constData()),
        0);
    // QFile::exists follows links and says false for a dangling one, so a check built on it alone
    // would take b.jpg for free.
    EXPECT_EQ(FTP::placeFile(folder, upload("three"), QStringLiteral("b.jpg")),
        folder + QStringLiteral("/b-2.jpg"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent/target.jpg")));
    // A link to a file with the same bytes is not that file.
    dir.write(QStringLiteral("outside.jpg"), "four");
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside.jpg"))).constData(),
                  QFile::encodeName(folder + QStringLiteral("/c.jpg")).constData()),
        0);
    // Were the link accepted as the same file, the upload would be dropped and the folder would
    // hold just a pointer to a file elsewhere, which may go away.
    EXPECT_EQ(FTP::placeFile(folder, upload("four"), QStringLiteral("c.jpg")),
        folder + QStringLiteral("/c-2.jpg"));
    // A name without an extension numbers its end.
    EXPECT_EQ(FTP::placeFile(folder, upload("x"), QStringLiteral("d.e.tmp")),
        folder + QStringLiteral("/d.e.tmp"));
    // The number goes before the last dot, so the extension stays the same: "d.e.tmp" becomes
    // "d.e-2.tmp".
    EXPECT_EQ(FTP::placeFile(folder, upload("y"), QStringLiteral("d.e.tmp")),
        folder + QStringLiteral("/d.e-2.tmp"));

    EXPECT_EQ(dir.read(QStringLiteral("dest/a.jpg")), "one");
    EXPECT_EQ(dir.read(QStringLiteral("dest/a-2.jpg")), "two");
    EXPECT_EQ(dir.read(QStringLiteral("dest/b-2.jpg")), "three");
    EXPECT_EQ(dir.read(QStringLiteral("outside.jpg")), "four");
    // The links b.jpg and c.jpg are still in place beside the numbered files.
    EXPECT_EQ(TetherTest::entries(folder),
        (QStringList {
            "a-2.jpg", "a.jpg", "b-2.jpg", "b.jpg", "c-2.jpg", "c.jpg", "d.e-2.tmp", "d.e.tmp" }));
}

// To the photographer, and to the cards of the cameras, names that differ only in letter case
// are one name: never a second file of that name beside the first.
TEST(FtpFiles, PlaceFileTakesANameInAnyLetterCase)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("dest"));
    dir.write(QStringLiteral("dest/IMG_0001.JPG"), "first");
    // The rows run in order on one folder. "second" clashes with IMG_0001.JPG and gets -2, spelled
    // as the upload was; the third row then finds that file and its equal bytes. "third" differs
    // from both, so it finds the plain name and -2 taken and gets -3.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *placed;
    } cases[] = {
        // Other bytes: the next number.
        { "img_0001.jpg", "second", "img_0001-2.jpg" },
        // The same bytes: the file already there, as it is spelled.
        { "img_0001.JPG", "first", "IMG_0001.JPG" },
        { "IMG_0001-2.JPG", "second", "img_0001-2.jpg" },
        // The numbered names count in any letter case too.
        { "Img_0001.jpg", "third", "Img_0001-3.jpg" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.write(QStringLiteral("incoming/.kavlo-upload.part"), c.bytes);
        EXPECT_EQ(FTP::placeFile(folder, source, QString::fromLatin1(c.name)),
            folder + QLatin1Char('/') + QString::fromLatin1(c.placed));
        // The upload is gone in either case, moved to its new name or dropped as a duplicate.
        EXPECT_FALSE(QFile::exists(source));
    }
    EXPECT_EQ(TetherTest::entries(folder),
        (QStringList { "IMG_0001.JPG", "Img_0001-3.jpg", "img_0001-2.jpg" }));

    // A rename that changes only the letters takes no other file's name: the file is respelled.
    EXPECT_EQ(FTP::placeFile(
                  folder, folder + QStringLiteral("/IMG_0001.JPG"), QStringLiteral("img_0001.jpg")),
        folder + QStringLiteral("/img_0001.jpg"));
    // Still three files. Here the source is itself the file that holds the name: treated as
    // another file it would be numbered, and treated as a duplicate its only copy would be
    // removed.
    EXPECT_EQ(TetherTest::entries(folder),
        (QStringList { "Img_0001-3.jpg", "img_0001-2.jpg", "img_0001.jpg" }));
    EXPECT_EQ(dir.read(QStringLiteral("dest/img_0001.jpg")), "first");
    EXPECT_EQ(dir.read(QStringLiteral("dest/img_0001-2.jpg")), "second");
    EXPECT_EQ(dir.read(QStringLiteral("dest/Img_0001-3.jpg")), "third");
}

// Finding a name free is not enough: the move itself must refuse to replace a file, and placeFile
// must then go on to the next number.
TEST(FtpFiles, PlaceFileTakesNoNameThatAppearsBeforeTheMove)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("dest"));
    const QString source = dir.write(QStringLiteral("up.part"), "camera");
    // Another writer (USB tethering into the same folder) creates the name between the check
    // and the move.
    FTP::setBeforeMoveHookForTesting([&dir](const QString &path) {
        // The hook is given the path about to be used. It acts on e.jpg alone, so the second
        // attempt, e-2.jpg, finds its name still free.
        if (path.endsWith(QLatin1String("/e.jpg")))
            dir.write(QStringLiteral("dest/e.jpg"), "usb");
    });
    // The hook outlives the call and refers to this test's dir, so it must be cleared even when
    // the test ends early. The guard is declared after dir and therefore runs before dir is
    // destroyed.
    const auto resetHook = qScopeGuard([] { FTP::setBeforeMoveHookForTesting({}); });
    EXPECT_EQ(FTP::placeFile(folder, source, QStringLiteral("e.jpg")),
        folder + QStringLiteral("/e-2.jpg"));
    EXPECT_EQ(dir.read(QStringLiteral("dest/e.jpg")), "usb");
    EXPECT_EQ(dir.read(QStringLiteral("dest/e-2.jpg")), "camera");
    // A folder of that name is taken too.
    dir.mkdir(QStringLiteral("dest/g.jpg"));
    EXPECT_EQ(
        FTP::placeFile(folder, dir.write(QStringLiteral("up.part"), "x"), QStringLiteral("g.jpg")),
        folder + QStringLiteral("/g-2.jpg"));
}

TEST(FtpFiles, PlaceFileFailsWhenEveryNameIsTaken)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("dest"));
    dir.write(QStringLiteral("dest/f.jpg"), "taken");
    // The plain name and the numbers 2 to 999 make 1 + 998 = 999 files, which uses up every name
    // placeFile tries. Their content differs from the upload's, as otherwise one of them would be
    // returned in its place.
    for (int n = 2; n <= 999; ++n)
        dir.write(QStringLiteral("dest/f-%1.jpg").arg(n), "taken");
    const QString source = dir.write(QStringLiteral("up.part"), "new bytes");
    EXPECT_FALSE(FTP::placeFile(folder, source, QStringLiteral("f.jpg")).has_value());
    // On failure the upload stays where it was, so the picture is not lost and the caller still
    // has to deal with the file.
    EXPECT_TRUE(QFile::exists(source));
    // The count is unchanged: no f-1000.jpg was made.
    EXPECT_EQ(TetherTest::entries(folder).size(), 999);
}

} // namespace
