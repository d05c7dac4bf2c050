// kavlo-probe backup: a copy made, listed, opened and restored in a private environment, read
// back with unzip and jq.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The probe's standard output is parsed as one JSON object. Output that is not JSON gives an empty
// object, so the callers' value() calls then read as false, zero or an empty string and their
// expectations fail without a crash. The exit code is not looked at: callers judge by the fields
// of the answer.
QJsonObject probeJson(const QStringList &arguments, const QStringList &environment)
{
    const ToolResult result = runProbe(arguments, environment);
    EXPECT_TRUE(result.started);
    return QJsonDocument::fromJson(result.out).object();
}

} // namespace

TEST(BackupProbe, MakeListOpenAndRestore)
{
    TempDir dir;
    // All four folders sit below the test's own TempDir, so the probe finds only the settings and
    // data written here.
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=")
            + dir.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data")),
        QStringLiteral("XDG_CACHE_HOME=") + dir.filePath(QStringLiteral("cache")),
        QStringLiteral("XDG_RUNTIME_DIR=") + dir.mkdir(QStringLiteral("runtime")) };
    // This folder is only named, not created. Since "make" gets no folder argument, the copy can
    // land here only by way of the backup.folder setting.
    const QString copies = dir.filePath(QStringLiteral("copias"));
    const QString prefs = QStringLiteral("config/kavlo/preferences.json");
    dir.write(prefs,
        QJsonDocument(QJsonObject { { QStringLiteral("backup.folder"), copies },
                          { QStringLiteral("cellSize"), 200 },
                          { QStringLiteral("cam.ftpPassword"), QStringLiteral("secreto") } })
            .toJson());
    dir.write(QStringLiteral("data/kavlo/iptc.json"), "{\"a\":1}");

    // Without a folder of its own: automatic, recorded.
    const QJsonObject made
        = probeJson({ QStringLiteral("backup"), QStringLiteral("make") }, environment);
    ASSERT_TRUE(made.value(QStringLiteral("ok")).toBool())
        << made.value(QStringLiteral("message")).toString().toStdString();
    // The later steps all work on this path, which is why a failed "make" ends the test just
    // above.
    const QString path = made.value(QStringLiteral("path")).toString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), copies);
    EXPECT_EQ(made.value(QStringLiteral("size")).toInteger(), QFileInfo(path).size());
    // The preferences are read from disk again because the probe is another process: what it
    // recorded has to be in the file by the time it ends.
    const QJsonObject stored = QJsonDocument::fromJson(dir.read(prefs)).object();
    EXPECT_EQ(stored.value(QStringLiteral("backup.lastSize")).toInteger(), QFileInfo(path).size());
    // A missing key would read as 0, so a value above 0 also shows that the key was written.
    EXPECT_GT(stored.value(QStringLiteral("backup.lastAuto")).toDouble(), 0);

    // With -p, unzip prints only the named entry's bytes. The name must match exactly, so this
    // also fixes where data/kavlo/iptc.json goes inside the archive.
    const ToolResult listed = runTool(QStringLiteral("unzip"),
        { QStringLiteral("-p"), path, QStringLiteral("Kavlo copia/Datos/iptc.json") });
    EXPECT_EQ(runTool(QStringLiteral("jq"), { QStringLiteral(".a") }, listed.out).out.trimmed(),
        QByteArray("1"));
    // Without an entry name, -p prints the contents of every entry, so one search covers the whole
    // archive. Searching the zip's own bytes would miss text that was deflated.
    EXPECT_FALSE(
        runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), path }).out.contains("secreto"));

    const QJsonObject list
        = probeJson({ QStringLiteral("backup"), QStringLiteral("list") }, environment);
    // Whole arrays are compared: exactly one copy, given by file name without its folder.
    EXPECT_EQ(
        list.value(QStringLiteral("copies")).toArray(), QJsonArray { QFileInfo(path).fileName() });

    const QJsonObject opened
        = probeJson({ QStringLiteral("backup"), QStringLiteral("open"), path }, environment);
    EXPECT_TRUE(opened.value(QStringLiteral("ok")).toBool());
    // The comparison is with a JSON false, not through toBool(), so an answer that lacks the
    // "passwords" field fails too.
    EXPECT_EQ(opened.value(QStringLiteral("info")).toObject().value(QStringLiteral("passwords")),
        QJsonValue(false));

    // Another state, then the copy restored over it: the copy's settings and files, this
    // computer's camera password, and a safety copy of what was there.
    dir.write(prefs,
        QJsonDocument(QJsonObject { { QStringLiteral("backup.folder"), copies },
                          { QStringLiteral("cellSize"), 1 },
                          { QStringLiteral("cam.ftpPassword"), QStringLiteral("otro") },
                          { QStringLiteral("localOnly"), true } })
            .toJson());
    // Every value differs from the one in the copy ("a" is 2 here and 1 there), so the checks
    // after the restore can tell which side each came from.
    dir.write(QStringLiteral("data/kavlo/iptc.json"), "{\"a\":2}");
    const QJsonObject restored
        = probeJson({ QStringLiteral("backup"), QStringLiteral("restore"), path }, environment);
    ASSERT_TRUE(restored.value(QStringLiteral("ok")).toBool())
        << restored.value(QStringLiteral("error")).toString().toStdString();
    // A missing field would give an empty path, for which isFile() is false.
    EXPECT_TRUE(QFileInfo(restored.value(QStringLiteral("safetyCopy")).toString()).isFile());
    // Settings are replaced, not merged: cellSize goes from 1 back to 200 and localOnly
    // disappears. The camera password is the exception and keeps this computer's "otro".
    const QJsonObject after = QJsonDocument::fromJson(dir.read(prefs)).object();
    EXPECT_EQ(after.value(QStringLiteral("cellSize")).toInt(), 200);
    EXPECT_EQ(after.value(QStringLiteral("cam.ftpPassword")).toString(), QStringLiteral("otro"));
    EXPECT_FALSE(after.contains(QStringLiteral("localOnly")));
    // Neither set of preferences written by the test has this key.
    EXPECT_EQ(after.value(QStringLiteral("backup.seen")), QJsonValue(true));
    EXPECT_EQ(dir.read(QStringLiteral("data/kavlo/iptc.json")), QByteArray("{\"a\":1}"));

    const QJsonObject damaged = probeJson({ QStringLiteral("backup"), QStringLiteral("open"),
                                              dir.write(QStringLiteral("x.zip"), "not a zip") },
        environment);
    // This wording ends in "manipulado"; an archive whose entry cannot be read to its end is
    // reported as "dañado" in the next test.
    EXPECT_EQ(damaged.value(QStringLiteral("error")).toString(),
        QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado"));
}

namespace {

// The probe's environment with every folder of its own below `root`.
QStringList environmentIn(const QString &root)
{
    // Only strings are made here. The runtime folder has to be created by whoever uses them,
    // before the probe starts.
    return { QStringLiteral("XDG_CONFIG_HOME=") + root + QStringLiteral("/config"),
        QStringLiteral("XDG_DATA_HOME=") + root + QStringLiteral("/data"),
        QStringLiteral("XDG_CACHE_HOME=") + root + QStringLiteral("/cache"),
        QStringLiteral("XDG_RUNTIME_DIR=") + root + QStringLiteral("/runtime") };
}

// A zip made by Python's zipfile: `files` maps entry names to their length in bytes of "a".
QString pythonZip(const QString &path, const QString &files)
{
    // With -c, sys.argv[0] is "-c" itself, so the path is argv[1] and the JSON is argv[2].
    // {"a.json": 100000} gives the entry "Kavlo copia/Datos/a.json" with 100000 bytes. Entries are
    // written in the order of the JSON, after an empty preferences plist, and a run of one letter
    // deflates to a tiny part of its length.
    const char *script = R"(
import json, plistlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Kavlo copia/preferencias.plist", plistlib.dumps({}, fmt=plistlib.FMT_BINARY))
    for name, size in json.loads(sys.argv[2]).items():
        z.writestr("Kavlo copia/Datos/" + name, b"a" * size)
)";
    const ToolResult made = runTool(QStringLiteral("python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), path, files });
    // A failed script is reported with Python's own error text, but the path is still returned and
    // the calling test goes on.
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    return path;
}

} // namespace

TEST(BackupProbe, AFailedRestoreLeavesNothingBehind)
{
    if (!hasTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    const QString runtime = dir.mkdir(QStringLiteral("runtime"));
    // The XDG specification asks for a runtime folder that only its owner can enter, mode 0700.
    // The shell script of the next test gives its folder the same mode.
    QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    dir.write(QStringLiteral("data/kavlo/iptc.json"), "this computer");
    // The middle entry's deflated bytes are spoilt: it cannot be read to its end.
    const QString damaged = pythonZip(dir.filePath(QStringLiteral("damaged.zip")),
        QStringLiteral(R"({"a.json": 100000, "b.json": 100000, "c.json": 100000})"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // A zip holds each name twice, in the entry's local header and in the central directory at the
    // end. indexOf finds the first, which has the entry's data right behind it.
    const qsizetype second = bytes.indexOf("Kavlo copia/Datos/b.json");
    ASSERT_GT(second, 0);
    // The name is 24 bytes long, so an offset of 40 falls past it, within the deflated data.
    // Inverting all bits changes each of the 20 bytes for certain. Headers and directory stay
    // intact, so the archive still lists normally and fails only when b.json is unpacked.
    for (qsizetype i = second + 40; i < second + 60; ++i)
        bytes[i] = char(~bytes[i]);
    // readAll() left the position at the end; without going back, the changed bytes would be
    // appended after the old ones.
    ASSERT_TRUE(file.seek(0));
    file.write(bytes);
    file.close();

    const QJsonObject restored
        = probeJson({ QStringLiteral("backup"), QStringLiteral("restore"), damaged },
            environmentIn(dir.path()));
    EXPECT_FALSE(restored.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(restored.value(QStringLiteral("error")).toString(),
        QStringLiteral("Ese archivo no es una copia de Kavlo o está dañado"));
    // Nothing unpacked stays, neither in the temporary folder nor beside the data.
    EXPECT_TRUE(QDir(runtime)
                    .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)
                    .isEmpty());
    // The check above sees only the top level, while this goes down into subfolders. Folders
    // themselves are passed over, so an empty one does not count as a leftover.
    QDirIterator left(runtime, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    QStringList leftovers;
    while (left.hasNext()) {
        const QString path = left.next();
        if (QFileInfo(path).isFile())
            leftovers.append(path);
    }
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
    // Folders are listed too, so a staging folder left next to "kavlo" would show up as a second
    // name.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("kavlo") });
    EXPECT_EQ(dir.read(QStringLiteral("data/kavlo/iptc.json")), QByteArray("this computer"));
}

TEST(BackupProbe, ARestoreOnASmallDiskIsRefusedBeforeFillingIt)
{
    if (!hasTool(QStringLiteral("python3")) || !hasTool(QStringLiteral("unshare")))
        GTEST_SKIP() << "python3 or unshare missing";
    TempDir dir;
    const QString small = dir.mkdir(QStringLiteral("small"));
    // 200 MB of "a" in a few hundred kilobytes, and a copy that fits.
    const QString bomb = pythonZip(
        dir.filePath(QStringLiteral("bomb.zip")), QStringLiteral(R"({"big.bin": 200000000})"));
    // The archive alone would fit in 16 MiB many times over, so the refusal can only come from the
    // unpacked size.
    ASSERT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    const QString fits = pythonZip(
        dir.filePath(QStringLiteral("fits.zip")), QStringLiteral(R"({"iptc.json": 1000})"));
    // A 16 MiB tmpfs of the test's own, in a mount namespace of its own, holds every folder of
    // the probe: what it reports and what is left there are printed before the namespace goes.
    const char *script = R"(
mount -t tmpfs -o size=16m,mode=700 tmpfs "$1" || exit 97
mkdir -m 700 "$1/runtime"
"$2" backup restore "$3"
echo "@@"
ls -A "$1/data"
echo "@@"
find "$1/runtime" -type f
echo "@@"
"$2" backup restore "$4"
echo "@@"
cat "$1/data/kavlo/iptc.json"
)";
    // The options -r and -m map the user to root in a new user namespace and give it its own
    // mounts, which is what allows the mount. After the script, "sh" becomes $0, so $1 is the
    // small folder, $2 the probe, $3 the bomb and $4 the copy that fits. Both archives lie outside
    // the small folder, because the tmpfs hides what is below its mount point.
    const ToolResult run = runTool(QStringLiteral("unshare"),
        { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
            QString::fromLatin1(script), QStringLiteral("sh"), small,
            QStringLiteral(KAVLO_PROBE_PATH), bomb, fits },
        {}, environmentIn(small), 120000);
    // Code 97 means that the mount failed; a refusal by unshare itself gives another code and no
    // output. Once something was printed, the run is judged and not skipped.
    if (run.exitCode == 97 || (run.exitCode != 0 && run.out.isEmpty()))
        GTEST_SKIP() << "no tmpfs of our own here: " << run.err.constData();
    // Four marks make five sections, 0 to 4: the first answer, the data folder's names, the files
    // in runtime, the second answer and the restored file. Asserting the count keeps the at()
    // calls below in range.
    ASSERT_EQ(run.out.count("@@"), 4) << run.out.constData() << run.err.constData();
    // QByteArray::split() takes a single character, so the two-character mark is first turned into
    // one byte.
    const QList<QByteArray> sections = QByteArray(run.out).replace("@@", "\x01").split('\x01');
    const QJsonObject refused = QJsonDocument::fromJson(sections.at(0)).object();
    EXPECT_FALSE(refused.value(QStringLiteral("ok")).toBool());
    // Only the beginning is compared, because the free space left on the tmpfs is not known
    // exactly. The 200000000 bytes read as 200 MB in decimal units.
    EXPECT_TRUE(refused.value(QStringLiteral("error"))
                    .toString()
                    .startsWith(QStringLiteral(
                        "No hay espacio para recuperar la copia: hacen falta 200 MB y quedan ")))
        << refused.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(sections.at(1).trimmed(), QByteArray("kavlo"));
    EXPECT_EQ(sections.at(2).trimmed(), QByteArray());
    const QJsonObject restored = QJsonDocument::fromJson(sections.at(3)).object();
    EXPECT_TRUE(restored.value(QStringLiteral("ok")).toBool())
        << restored.value(QStringLiteral("error")).toString().toStdString();
    // The second restore succeeds on the same tmpfs, so the first was refused for its size and not
    // for the surroundings.
    EXPECT_EQ(sections.at(4).trimmed(), QByteArray(1000, 'a'));
}
