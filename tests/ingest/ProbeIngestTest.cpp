// Card import from the command line, as a shell would run it: the cards of a mount table, and a
// card of real camera files scanned, planned and remembered, checked against exiftool.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the run with EXPECT, since ASSERT needs a function that returns void. After a failed run
// the caller still gets an array, empty when the output was no JSON array, so a test that expects
// an empty array relies on the two checks here to tell "nothing" from "failed".
QJsonArray probeArray(const QStringList &arguments, const QStringList &environment)
{
    const ToolResult result = runProbe(arguments, environment);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(result.out);
    EXPECT_TRUE(document.isArray()) << result.out.toStdString();
    return document.array();
}

TEST(ProbeIngest, CardsOfAMountTable)
{
    TempDir home;
    home.mkdir(QStringLiteral("EOS_DIGITAL/DCIM"));
    // The lower-case folder must count as well, and the space in the name exercises the escaping
    // done below.
    home.mkdir(QStringLiteral("NIKON D850/dcim"));
    // DCIM lies one level too deep here, so this mount must not be listed as a card.
    home.mkdir(QStringLiteral("Backup/Fotos/DCIM"));
    home.mkdir(QStringLiteral("Hidden/DCIM"));
    // Builds one mountinfo line. The kernel writes a space in a mount point as \040, because
    // spaces separate the fields: id 32 gives "32 1 8:32 / <home>/NIKON\040D850 rw - exfat
    // /dev/sd32 rw".
    const auto line = [&home](int id, const QString &name) -> QByteArray {
        QByteArray point = QFile::encodeName(home.filePath(name));
        point.replace(' ', "\\040");
        return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + point
            + " rw - exfat /dev/sd" + QByteArray::number(id) + " rw\n";
    };
    const QString table = home.write(QStringLiteral("mountinfo"),
        "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n" + line(31, QStringLiteral("EOS_DIGITAL"))
            + line(32, QStringLiteral("NIKON D850")) + line(33, QStringLiteral("Backup"))
            + line(34, QStringLiteral("Hidden")));
    const QString utab = home.write(QStringLiteral("utab"),
        "SRC=/dev/sd34 TARGET=" + QFile::encodeName(home.filePath(QStringLiteral("Hidden")))
            + " OPTS=x-gvfs-hide\n");
    const QJsonArray cards
        = probeArray({ QStringLiteral("cards"), QStringLiteral("--mountinfo"), table,
                         QStringLiteral("--utab"), utab, QStringLiteral("--home"), home.path() },
            {});
    // Comparing the whole array checks several things at once: the order is that of the table, the
    // escaped space is decoded again, and neither the root mount, Backup nor Hidden appears.
    EXPECT_EQ(cards,
        (QJsonArray { QJsonObject { { "root", home.filePath(QStringLiteral("EOS_DIGITAL")) },
                          { "name", "EOS_DIGITAL" } },
            QJsonObject { { "root", home.filePath(QStringLiteral("NIKON D850")) },
                { "name", "NIKON D850" } } }));
}

// One file of the card: the sample to take from the exiftool fixtures, and the path it gets below
// the card's root.
struct Shot
{
    const char *sample;
    const char *name;
};

TEST(ProbeIngest, ACardOfCameraFilesIsNumberedInShootingOrder)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir card;
    TempDir data;
    // The history is kept below XDG_DATA_HOME. Each probe run in this test gets the same temporary
    // folder, so what one run remembers is there for the next, and the user's own history stays
    // out of it.
    const QStringList environment { QStringLiteral("XDG_DATA_HOME=") + data.path() };
    // Card folders whose order is not the order of the shots; one RAW+JPEG pair.
    const Shot shots[] = {
        { "Canon.jpg", "DCIM/100CANON/IMG_0001.JPG" },
        { "CanonRaw.cr2", "DCIM/100CANON/IMG_0002.CR2" },
        { "Nikon.jpg", "DCIM/101NIKON/DSC_0001.JPG" },
        { "Nikon.nef", "DCIM/101NIKON/DSC_0002.NEF" },
        { "NikonD70.jpg", "DCIM/101NIKON/DSC_0003.JPG" },
        { "Olympus.jpg", "DCIM/102OLYMP/P0001.JPG" },
        { "Sony.jpg", "DCIM/102OLYMP/P0002.JPG" },
        { "Pentax.jpg", "DCIM/103PENTX/IMGP0001.JPG" },
        { "Panasonic.rw2", "DCIM/103PENTX/P1000001.RW2" },
        { "FujiFilm.raf", "DCIM/104FUJI/DSCF0001.RAF" },
        { "FujiFilm.jpg", "DCIM/104FUJI/DSCF0001.JPG" },
    };
    for (const Shot &shot : shots) {
        ASSERT_FALSE(
            card.copy(fixturePath(QStringLiteral("exiftool/") + QLatin1String(shot.sample)),
                    QLatin1String(shot.name))
                .isEmpty());
    }
    // Not a picture: it must turn up neither in the scan nor in the plan. exiftool is told to pass
    // over txt files too, so that both sides count the same files.
    card.write(QStringLiteral("DCIM/104FUJI/notes.txt"), "x");

    // What exiftool reads: the original date (local time, no offset in these files) and model.
    const ToolResult exiftool = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-n"), QStringLiteral("-j"), QStringLiteral("-r"), QStringLiteral("--ext"),
            QStringLiteral("txt"), QStringLiteral("-DateTimeOriginal"), QStringLiteral("-Model"),
            card.path() });
    ASSERT_EQ(exiftool.exitCode, 0);
    // Keyed by the path exiftool prints, which starts with the card path given to it. The scan is
    // looked up by the same string, so both must be given the card in the same form.
    QHash<QString, std::pair<qint64, QString>> peer;
    for (const QJsonValue &value : QJsonDocument::fromJson(exiftool.out).array()) {
        const QJsonObject object = value.toObject();
        // A text without a zone is read as local time, so the seconds below depend on the zone
        // this test runs in, and the probe has to use the same one.
        const QDateTime date = QDateTime::fromString(
            object.value("DateTimeOriginal").toString(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        ASSERT_TRUE(date.isValid()) << object.value("SourceFile").toString().toStdString();
        peer.insert(object.value("SourceFile").toString(),
            { date.toSecsSinceEpoch(), object.value("Model").toString() });
    }
    // Guards the comparisons below: a sample that exiftool passed over would otherwise shrink the
    // expected set unnoticed.
    ASSERT_EQ(peer.size(), int(std::size(shots)));

    const QJsonArray items = probeArray(
        { QStringLiteral("ingest"), QStringLiteral("scan"), card.path() }, environment);
    ASSERT_EQ(items.size(), peer.size());
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString path = item.value("path").toString();
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(peer.contains(path));
        EXPECT_EQ(qint64(item.value("date").toDouble()), peer[path].first);
        EXPECT_EQ(item.value("camera").toString(), peer[path].second);
        EXPECT_EQ(item.value("size").toInteger(), QFileInfo(path).size());
        // The key is name, size and date in epoch seconds, without the folder: a file A.JPG of
        // 1000 bytes shot at 1700000000 gives "A.JPG|1000|1700000000".
        EXPECT_EQ(item.value("historyKey").toString(),
            QStringLiteral("%1|%2|%3")
                .arg(QFileInfo(path).fileName())
                .arg(QFileInfo(path).size())
                .arg(peer[path].first));
    }

    // The expected numbers: shots grouped by folder and base name, earliest date first.
    QMap<QString, qint64> earliest;
    for (auto it = peer.cbegin(); it != peer.cend(); ++it) {
        // Cutting at the last dot puts DSCF0001.RAF and DSCF0001.JPG into one group, so the eleven
        // files make ten groups. The folder stays in the key, so equal base names in different
        // folders would not be joined.
        const QString group = it.key().left(it.key().lastIndexOf(QLatin1Char('.')));
        earliest[group]
            = earliest.contains(group) ? std::min(earliest[group], it->first) : it->first;
    }
    QStringList order = earliest.keys();
    // The map hands out its keys sorted by path, and the stable sort keeps that order for groups
    // with equal dates. A plain sort would leave the expected number of such groups open.
    std::stable_sort(order.begin(), order.end(),
        [&earliest](const QString &a, const QString &b) { return earliest[a] < earliest[b]; });

    // Two blocks joined by "-": a counter, then the original name without its extension.
    const QString pattern = QStringLiteral(
        "{\"tokens\":[{\"id\":\"6F1B0C9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F\",\"kind\":\"counter\","
        "\"format\":\"\",\"text\":\"\"},{\"id\":\"7F1B0C9E-1D2A-4C3B-9E8F-0A1B2C3D4E5F\","
        "\"kind\":\"original\",\"format\":\"\",\"text\":\"\"}],\"separator\":\"-\"}");
    // Kept in a variable because the same plan is asked for twice, before and after the files are
    // remembered. With --skip-imported the first must hold everything and the second nothing.
    const QStringList planArguments { QStringLiteral("ingest"), QStringLiteral("plan"), card.path(),
        QStringLiteral("--pattern"), pattern, QStringLiteral("--start"), QStringLiteral("7"),
        QStringLiteral("--digits"), QStringLiteral("3"), QStringLiteral("--skip-imported") };
    const QJsonArray plan = probeArray(planArguments, environment);
    ASSERT_EQ(plan.size(), peer.size());
    QStringList keys;
    for (const QJsonValue &value : plan) {
        const QJsonObject file = value.toObject();
        const QString src = file.value("src").toString();
        SCOPED_TRACE(src.toStdString());
        const QString group = src.left(src.lastIndexOf(QLatin1Char('.')));
        const QFileInfo info(src);
        // The first group gets 007 and the tenth 016. Both files of the RAW+JPEG pair find the
        // same index, so they share a number and differ in the extension alone.
        const QString expected = QStringLiteral("%1-%2.%3")
                                     .arg(7 + order.indexOf(group), 3, 10, QLatin1Char('0'))
                                     .arg(info.completeBaseName(), info.suffix());
        EXPECT_EQ(file.value("relPath").toString(), expected);
        keys.append(file.value("historyKey").toString());
    }
    // The plan lists the groups in shooting order.
    EXPECT_TRUE(plan.first().toObject().value("relPath").toString().startsWith("007-"));
    // The last group has index size - 1, so its number is 7 + size - 1, which is 016 for ten
    // groups.
    EXPECT_TRUE(plan.last().toObject().value("relPath").toString().startsWith(
        QStringLiteral("%1-").arg(6 + order.size(), 3, 10, QLatin1Char('0'))));

    // Remembered, the files leave the next plan; the history is a JSON array of those keys.
    const QJsonArray remembered = probeArray(
        QStringList { QStringLiteral("ingest"), QStringLiteral("history"), QStringLiteral("add") }
            + keys,
        environment);
    EXPECT_EQ(remembered.size(), keys.size());
    const QString historyFile = data.filePath(QStringLiteral("kavlo/importadas.json"));
    // A second JSON parser reads the file, so that the check does not rest on Qt alone. A failed
    // assert in the script ends it with a nonzero exit code.
    if (hasTool(QStringLiteral("python3"))) {
        const ToolResult valid = runTool(QStringLiteral("python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import json,sys; k=json.load(open(sys.argv[1])); "
                               "assert isinstance(k, list) and all(isinstance(s, str) for s in k); "
                               "print(len(k))"),
                historyFile });
        EXPECT_EQ(valid.exitCode, 0) << valid.err.toStdString();
        EXPECT_EQ(valid.out.trimmed().toInt(), keys.size());
    }
    // Every key of the first plan is now in the history, so the same arguments leave nothing to
    // import.
    EXPECT_TRUE(probeArray(planArguments, environment).isEmpty());
    EXPECT_EQ(
        probeArray({ QStringLiteral("ingest"), QStringLiteral("history"), QStringLiteral("clear") },
            environment),
        QJsonArray());
    // Clearing removes the file itself instead of leaving an empty array behind.
    EXPECT_FALSE(QFile::exists(historyFile));
}

} // namespace

TEST(ProbeIngest, DayFoldersFollowTheLocalZone)
{
    // Shots on both sides of local midnight in New York share one day in UTC; each still goes
    // to the folder of its own local day, across the change to summer time too.
    TempDir card;
    // New York is four hours behind UTC in May: A is 03:30 and B 04:30 UTC, both on 2 May. In
    // winter it is five hours, so E is 04:59 UTC on 1 January. On 10 March 2024 the clocks jump
    // from 02:00 to 03:00, so D is the first moment of summer time.
    const struct
    {
        const char *name;
        const char *shot;
        const char *folder;
    } shots[] = {
        { "A.JPG", "2024:05:01 23:30:00", "2024/05/2024-05-01" },
        { "B.JPG", "2024:05:02 00:30:00", "2024/05/2024-05-02" },
        { "C.JPG", "2024:03:09 23:59:59", "2024/03/2024-03-09" },
        { "D.JPG", "2024:03:10 03:00:00", "2024/03/2024-03-10" },
        { "E.JPG", "2024:12:31 23:59:00", "2024/12/2024-12-31" },
        { "F.JPG", "2025:01:01 00:01:00", "2025/01/2025-01-01" },
    };
    QDir().mkpath(card.filePath(QStringLiteral("DCIM")));
    QStringList expected;
    for (const auto &shot : shots) {
        FixtureMaker::JpegOptions options;
        options.tags
            = { { QStringLiteral("Exif.Photo.DateTimeOriginal"), QLatin1String(shot.shot) } };
        ASSERT_TRUE(FixtureMaker::writeJpeg(
            card.filePath(QStringLiteral("DCIM/") + QLatin1String(shot.name)), options));
        expected.append(QLatin1String(shot.folder) + QLatin1Char('/') + QLatin1String(shot.name));
    }
    // The zone is set for the probe's run, so the result does not depend on the zone of the
    // machine running the test.
    const QJsonArray plan
        = probeArray({ QStringLiteral("ingest"), QStringLiteral("plan"), card.path(),
                         QStringLiteral("--structure"), QStringLiteral("yearMonthDate"),
                         QStringLiteral("--no-rename") },
            { QStringLiteral("TZ=America/New_York") });
    QStringList paths;
    for (const QJsonValue &file : plan)
        paths.append(file.toObject().value("relPath").toString());
    // Sorting both lists leaves the order of the plan out of this test; what counts is that each
    // file has its folder.
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
}
