// The whole load of a folder through the probe, watched with strace: the folder is listed a fixed
// number of times whatever the number of its photos, and the sidecars it used to find by listing
// the folder once per photo (names in other letters, twins named alike but for letter case) are
// still found.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QByteArray ratedSidecar(int rating)
{
    QByteArray packet("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                      "xmp:Rating=\"");
    packet += QByteArray::number(rating);
    packet += "\"/></rdf:RDF></x:xmpmeta>";
    return packet;
}

// A folder of `count` photos IMG_0.jpg ... plus two twins named alike but for letter case, each
// with a sidecar of its own, and a sidecar in capitals for IMG_3.jpg.
QString folderOfPhotos(const TempDir &dir, int count)
{
    const QString folder = dir.mkdir(QStringLiteral("fotos-%1").arg(count));
    const QString first = folder + QStringLiteral("/IMG_0.jpg");
    EXPECT_TRUE(FixtureMaker::writeJpeg(first, FixtureMaker::JpegOptions()));
    for (int i = 1; i < count; ++i)
        EXPECT_TRUE(QFile::copy(first, folder + QStringLiteral("/IMG_%1.jpg").arg(i)));
    EXPECT_TRUE(QFile::copy(first, folder + QStringLiteral("/dup.JPG")));
    EXPECT_TRUE(QFile::copy(first, folder + QStringLiteral("/Dup.jpg")));
    const QString name = QStringLiteral("fotos-%1/").arg(count);
    dir.write(name + QStringLiteral("IMG_3.XMP"), ratedSidecar(4));
    dir.write(name + QStringLiteral("dup.xmp"), ratedSidecar(2));
    dir.write(name + QStringLiteral("Dup.xmp"), ratedSidecar(5));
    return folder;
}

struct TracedLoad
{
    QJsonObject printed;
    // How often the folder itself was opened as a directory.
    int folderOpens = -1;
};

TracedLoad traceLoad(const TempDir &dir, const QString &folder)
{
    TracedLoad load;
    const QString trace = dir.filePath(QStringLiteral("trace"));
    QFile::remove(trace);
    // The leak check does not work under ptrace.
    const ToolResult result = runTool(QStringLiteral("strace"),
        { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
            QStringLiteral("trace=open,openat"), QStringLiteral("-o"), trace,
            QStringLiteral(KAVLO_PROBE_PATH), QStringLiteral("load"), folder },
        {}, { QStringLiteral("ASAN_OPTIONS=detect_leaks=0") }, 300000);
    EXPECT_EQ(result.exitCode, 0) << result.err.right(2000).toStdString();
    load.printed = QJsonDocument::fromJson(result.out).object();
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return load;
    const QByteArray quoted = '"' + folder.toUtf8() + '"';
    load.folderOpens = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.contains(quoted) && line.contains("O_DIRECTORY"))
            ++load.folderOpens;
    }
    return load;
}

} // namespace

TEST(FolderLoad, ListsTheFolderAFixedNumberOfTimesWhateverItsSize)
{
    if (!hasTool(QStringLiteral("strace")))
        GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const TracedLoad small = traceLoad(dir, folderOfPhotos(dir, 10));
    const TracedLoad large = traceLoad(dir, folderOfPhotos(dir, 80));

    ASSERT_GT(small.folderOpens, 0);
    EXPECT_EQ(large.folderOpens, small.folderOpens);
    // The scan, the marks file's clean-up before each of its two reads, the lock the marks
    // file's write takes on the folder, the marks' and the metadata's look-ups of sidecars.
    EXPECT_LE(large.folderOpens, 7);

    for (const TracedLoad &load : { small, large }) {
        const QJsonObject marks = load.printed.value(QStringLiteral("marks")).toObject();
        EXPECT_EQ(marks.value(QStringLiteral("IMG_3.jpg")).toObject(),
            (QJsonObject { { QStringLiteral("r"), 4 } }));
        EXPECT_EQ(marks.value(QStringLiteral("dup.JPG")).toObject(),
            (QJsonObject { { QStringLiteral("r"), 2 } }));
        EXPECT_EQ(marks.value(QStringLiteral("Dup.jpg")).toObject(),
            (QJsonObject { { QStringLiteral("r"), 5 } }));
        EXPECT_EQ(marks.value(QStringLiteral("IMG_4.jpg")).toObject(), QJsonObject());
    }
    EXPECT_EQ(large.printed.value(QStringLiteral("visible")).toArray().size(), 82);
}
