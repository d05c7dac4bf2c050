/*
 * Runs the probe program's marks commands on temporary folders and checks both the JSON it prints
 * and what it leaves on disk. A set run merges the new values into the marks already stored and
 * puts the result in the images' extended attributes and in either the folder file .kavlo.json or
 * an XMP sidecar, as --storage says; a read run gives back what a folder holds. Tests of failures
 * use runProbe() to see the exit code, and the kill test starts its own QProcess so that it can
 * stop the program halfway.
 */
#include "MarksTestSupport.h"

#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <functional>
#include <iostream>

namespace {

// Parses only the last line, so lines printed before the result do no harm. trimmed() drops the
// final newline, without which split would end in an empty element. Even empty output splits into
// one element, so last() is valid and the outcome is then an empty object.
QJsonObject lastJson(const QByteArray &out)
{
    const QList<QByteArray> lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

} // namespace

TEST(ProbeMarks, SetStoresAsTheCommandsDoAndReadSeesItAsALoad)
{
    TempDir dir;
    const QString first = dir.filePath(QStringLiteral("IMG_1.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(first, {}));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath(QStringLiteral("IMG_2.JPG")), {}));

    QJsonObject out = probe({ QStringLiteral("marks"), QStringLiteral("set"),
        QStringLiteral("--files"), first, QStringLiteral("--color"), QStringLiteral("3"),
        QStringLiteral("--rating"), QStringLiteral("4"), QStringLiteral("--tag") });
    // The key is the file name without its extension, in lower case: IMG_1.JPG becomes img_1.
    EXPECT_EQ(out.value(QStringLiteral("key")).toString(), QStringLiteral("img_1"));
    EXPECT_EQ(out.value(QStringLiteral("marks")).toObject(), json(R"({"c":3,"r":4,"t":true})"));
    EXPECT_TRUE(out.value(QStringLiteral("errors")).toArray().isEmpty());
    // The bytes are compared whole, which fixes the layout as well: no spaces, and keys in
    // alphabetical order inside each object.
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"c":3,"r":4,"t":true}},"version":1})");

    // A later mark keeps the others; a turn goes through the rotate command.
    out = probe({ QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"), first,
        QStringLiteral("--untag"), QStringLiteral("--turn"), QStringLiteral("-1") });
    // A turn of -1 from none is stored as 3, since quarter turns are kept modulo four. The removed
    // tag leaves no t at all rather than a false.
    EXPECT_EQ(out.value(QStringLiteral("marks")).toObject(), json(R"({"c":3,"o":3,"r":4})"));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"c":3,"o":3,"r":4}},"version":1})");

    // img_2 was never marked and comes back as an empty object, so the read lists the photos it
    // finds and not just the entries of the folder file.
    EXPECT_EQ(probe({ QStringLiteral("marks"), QStringLiteral("read"), dir.path() }),
        json(R"({"img_1":{"c":3,"o":3,"r":4},"img_2":{}})"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("IMG_1.xmp"))));
}

// The raw and the JPEG share a base name, so they are one photo with the key img_7 and one
// sidecar, and both get the attribute.
TEST(ProbeMarks, XmpStorageWritesTheSidecarForThatRunOnly)
{
    TempDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("IMG_7.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    const QString raw = dir.copy(
        fixturePath(QStringLiteral("exiftool/CanonRaw.cr2")), QStringLiteral("IMG_7.CR2"));
    // The folder file says one thing, the sidecar (spelled in capitals) another.
    dir.write(
        QStringLiteral(".kavlo.json"), R"({"app":"Kavlo","marks":{"img_7":{"r":1}},"version":1})");
    // xmp:CreatorTool is no mark; it is there to show at the end that rewriting the sidecar keeps
    // properties that are not marks.
    dir.write(QStringLiteral("IMG_7.XMP"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"5\" "
        "xmp:CreatorTool=\"Otro\"/></rdf:RDF></x:xmpmeta>");

    const QJsonObject out
        = probe({ QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"),
            raw + QLatin1Char(',') + jpeg, QStringLiteral("--storage"), QStringLiteral("xmp"),
            QStringLiteral("--color"), QStringLiteral("2"), QStringLiteral("--turn"),
            QStringLiteral("1"), QStringLiteral("--orientation"), QStringLiteral("6") });
    // The sidecar's rating came in as the load gave it, with the new colour and turn.
    EXPECT_EQ(out.value(QStringLiteral("marks")).toObject(), json(R"({"c":2,"o":1,"r":5})"));
    // Orientation 6 turned once clockwise is 3, so the sidecar gets the orientation with the turn
    // already in it.
    EXPECT_EQ(
        out.value(QStringLiteral("xmp")).toObject().value(QStringLiteral("orientation")).toInt(),
        3);
    // QDir matches name filters without regard to case by default, so this pattern would also find
    // a second sidecar named IMG_7.xmp. The single entry shows that the existing one was updated
    // under its own spelling.
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.xmp") }, QDir::Files),
        QStringList { QStringLiteral("IMG_7.XMP") });
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_7":{"r":1}},"version":1})");
    for (const QString &file : { raw, jpeg }) {
        const ExtendedAttributes::Value value
            = ExtendedAttributes::get(file, MarksStore::attributeName());
        // File systems without extended attributes are let through. Where they exist, the value is
        // compared as bytes, and its order c, r, o differs from the alphabetical order in the
        // folder file.
        if (value.status != ExtendedAttributes::Status::NotSupported) {
            EXPECT_EQ(value.data, R"({"c":2,"r":5,"o":1})");
        }
    }

    EXPECT_EQ(probe({ QStringLiteral("marks"), QStringLiteral("read"), dir.path(),
                  QStringLiteral("--storage"), QStringLiteral("xmp") }),
        json(R"({"img_7":{"c":2,"o":1,"r":5}})"));
    // The setting was for those runs only: the folder file counts again.
    EXPECT_EQ(probe({ QStringLiteral("marks"), QStringLiteral("read"), dir.path() }),
        json(R"({"img_7":{"r":1}})"));

    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-XMP:all"),
            dir.filePath(QStringLiteral("IMG_7.XMP")) });
    const QJsonObject tags = QJsonDocument::fromJson(read.out).array().first().toObject();
    EXPECT_EQ(tags.value(QStringLiteral("Rating")).toInt(), 5);
    EXPECT_EQ(tags.value(QStringLiteral("Label")).toString(), QStringLiteral("Amarillo"));
    EXPECT_EQ(tags.value(QStringLiteral("ColorClass")).toInt(), 2);
    // The default of true makes a missing tag fail here: the sidecar has to say false, not just
    // stay silent.
    EXPECT_EQ(tags.value(QStringLiteral("Tagged")).toBool(true), false);
    EXPECT_EQ(tags.value(QStringLiteral("Orientation")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("CreatorTool")).toString(), QStringLiteral("Otro"));
}

// Each case spoils one storage place and expects the run to still print its result, list exactly
// one error and exit with 1.
TEST(ProbeMarks, FailedAndRefusedWritesAreErrorsThatFailTheRun)
{
    const QByteArray sidecar = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                               "<rdf:Description rdf:about=\"\" "
                               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\"/>"
                               "</rdf:RDF></x:xmpmeta>";
    const TempDir outside;
    const QString elsewhere = outside.write(QStringLiteral("elsewhere.xmp"), sidecar);
    const QString kept = QStringLiteral("; no se ha modificado, para no perder lo que guarda");
    // An image that nothing may change, not even its attributes, until its folder goes.
    QString unchangeable;

    struct Case
    {
        const char *name;
        QString storage;
        // Prepares the folder around the image; false when this system cannot.
        std::function<bool(const TempDir &, const QString &image)> make;
        QString error;
    };
    const Case cases[] = {
        { "sidecar with a document type", QStringLiteral("xmp"),
            [&](const TempDir &dir, const QString &) {
                dir.write(QStringLiteral("IMG_1.xmp"), "<!DOCTYPE a>" + sidecar);
                return true;
            },
            QStringLiteral("No se pudieron guardar las marcas en «IMG_1.xmp»: su XML no se puede "
                           "leer con seguridad")
                + kept },
        { "sidecar linked to a file outside the folder", QStringLiteral("xmp"),
            [&](const TempDir &dir, const QString &) {
                return QFile::link(elsewhere, dir.filePath(QStringLiteral("IMG_1.xmp")));
            },
            QStringLiteral("No se pudieron guardar las marcas en «IMG_1.xmp»: no es un archivo "
                           "normal (es un enlace, una carpeta, una tubería o un dispositivo)")
                + kept },
        { "marks file that cannot be written", QStringLiteral("folderFile"),
            [](const TempDir &dir, const QString &) {
                // A file below .kavlo.json turns that name into a folder, and a folder that is not
                // empty cannot be replaced by a file.
                dir.write(QStringLiteral(".kavlo.json/keep"), "x");
                return true;
            },
            QStringLiteral("No se pudieron guardar las marcas en «") },
        { "attribute of an image that cannot change", QStringLiteral("folderFile"),
            [&](const TempDir &, const QString &image) {
                // chattr +i needs rights that an ordinary user lacks, so a failure here skips the
                // case. The flag covers the image only: the folder file can still be written,
                // which leaves the attribute as the single error.
                if (runTool(QStringLiteral("chattr"), { QStringLiteral("+i"), image }).exitCode
                    != 0)
                    return false;
                unchangeable = image;
                return true;
            },
            QStringLiteral("No se pudieron guardar las marcas en el atributo de «IMG_1.JPG»") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Declared after dir so that it runs first: the image must lose its flag before the
        // temporary folder can be deleted. It also runs on continue and when an ASSERT leaves the
        // test, and clearing the name keeps the next round from acting on it again.
        const auto release = qScopeGuard([&unchangeable] {
            if (!unchangeable.isEmpty())
                runTool(QStringLiteral("chattr"), { QStringLiteral("-i"), unchangeable });
            unchangeable.clear();
        });
        const QString image = dir.filePath(QStringLiteral("IMG_1.JPG"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(image, {}));
        if (!c.make(dir, image)) {
            std::cerr << "skipped, this system cannot make it: " << c.name << '\n';
            continue;
        }
        // symLinkTarget is empty for anything but a link, so comparing it later also shows that no
        // link was put where there was none.
        const QString link = QFile::symLinkTarget(dir.filePath(QStringLiteral("IMG_1.xmp")));
        const QByteArray sidecarBefore = dir.read(QStringLiteral("IMG_1.xmp"));

        const ToolResult result = runProbe({ QStringLiteral("marks"), QStringLiteral("set"),
            QStringLiteral("--files"), image, QStringLiteral("--storage"), c.storage,
            QStringLiteral("--rating"), QStringLiteral("3") });
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        const QJsonObject out = lastJson(result.out);
        // The printed marks are the ones asked for, even though storing them failed; only the
        // errors and the exit code tell.
        EXPECT_EQ(out.value(QStringLiteral("marks")).toObject(), json(R"({"r":3})"));
        const QJsonArray errors = out.value(QStringLiteral("errors")).toArray();
        ASSERT_EQ(errors.size(), 1) << result.out.toStdString();
        EXPECT_TRUE(errors.first().toString().startsWith(c.error))
            << errors.first().toString().toStdString();
        // A refused sidecar, or the file a link names, is left exactly as it was.
        EXPECT_EQ(dir.read(QStringLiteral("IMG_1.xmp")), sidecarBefore);
        EXPECT_EQ(QFile::symLinkTarget(dir.filePath(QStringLiteral("IMG_1.xmp"))), link);
        EXPECT_EQ(outside.read(QStringLiteral("elsewhere.xmp")), sidecar);
    }
}

TEST(ProbeMarks, BadArgumentsAreRefused)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("IMG_1.JPG"), "x");
    const QStringList bad[] = {
        { QStringLiteral("marks"), QStringLiteral("set") },
        { QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"), file,
            QStringLiteral("--storage"), QStringLiteral("cloud") },
        { QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"), file,
            QStringLiteral("--color"), QStringLiteral("9") },
        { QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"), file,
            QStringLiteral("--rating"), QStringLiteral("x") },
        { QStringLiteral("marks"), QStringLiteral("read") },
        { QStringLiteral("marks") },
    };
    for (const QStringList &arguments : bad) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_NE(runProbe(arguments).exitCode, 0);
    }
    // A refusal must come before the first write, so none of the runs may have created the folder
    // file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".kavlo.json"))));
}

TEST(ProbeMarks, AProcessKilledWhileMarkingLeavesAWholeMarksFile)
{
    TempDir dir;
    const QString raw = dir.copy(
        fixturePath(QStringLiteral("exiftool/CanonRaw.cr2")), QStringLiteral("IMG_1.CR2"));
    const QString jpeg = dir.filePath(QStringLiteral("IMG_1.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    // img_1 starts with a colour but no rating, and img_0 belongs to no file here; the checks in
    // the loop lean on both.
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_0":{"r":3},"img_1":{"c":1}},"version":1})");

    const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    for (int kill = 0; kill < 15; ++kill) {
        SCOPED_TRACE(kill);
        QProcess process;
        process.start(QStringLiteral(KAVLO_PROBE_PATH),
            { QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"),
                raw + QLatin1Char(',') + jpeg, QStringLiteral("--loop"), QStringLiteral("0") });
        ASSERT_TRUE(process.waitForStarted(20000));
        // Once it marks, kill it at a random moment of its work.
        ASSERT_TRUE(waitUntil(
            [&] {
                // waitForReadyRead takes in output without needing an event loop, and a complete
                // line is the sign that marking has begun.
                process.waitForReadyRead(10);
                return process.canReadLine();
            },
            30000));
        QThread::msleep(random.bounded(300));
        process.kill();
        ASSERT_TRUE(process.waitForFinished(20000));

        const QByteArray bytes = dir.read(QStringLiteral(".kavlo.json"));
        const std::optional<MarksFile> file = MarksFile::decode(bytes);
        ASSERT_TRUE(file) << bytes.toStdString();
        // No run marks img_0, so losing its rating would mean that a rewrite dropped the marks of
        // other photos.
        EXPECT_EQ(file->marks.value(QStringLiteral("img_0")).r, 3);
        const Marks marks = file->marks.value(QStringLiteral("img_1"));
        // The rating was not there at the start, so its presence shows that at least one marking
        // reached the file before a kill.
        ASSERT_TRUE(marks.r && marks.c);
        EXPECT_GE(*marks.r, 1);
        EXPECT_GE(*marks.c, 1);
        const ExtendedAttributes::Value attribute
            = ExtendedAttributes::get(jpeg, MarksStore::attributeName());
        // The attribute may be missing, for lack of support or because of the moment of the kill;
        // when it can be read it has to be whole.
        if (attribute.isOk()) {
            EXPECT_TRUE(Marks::decode(attribute.data));
        }
    }
    // What a killed write leaves behind is only its hidden temporary file.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        const bool known = name == QLatin1String(".kavlo.json")
            || name.startsWith(QLatin1String("IMG_1."))
            || (name.startsWith(QLatin1String(".kavlo-")) && name.endsWith(QLatin1String(".tmp")));
        EXPECT_TRUE(known) << name.toStdString();
    }
}
