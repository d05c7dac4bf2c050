// What an export cut short leaves behind: only whole files under final names, and hidden
// temporaries that the next run to that folder clears.

#include "export/ExportRunner.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int leftoversWaitMs = 120000;

QStringList leftoversPhotos(const TempDir &dir, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        const QString path
            = dir.filePath(QStringLiteral("Fotos/IMG_000%1.jpg").arg(QString::number(i)));
        QDir().mkpath(QFileInfo(path).absolutePath());
        FixtureMaker::JpegOptions options;
        options.size = QSize(160, 120);
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
        paths.append(path);
    }
    return paths;
}

ExportItem leftoversItem(const QString &path)
{
    const QFileInfo info(path);
    ExportItem item;
    item.source = info.absoluteFilePath();
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    return item;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool isWholeJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.size() > 100 && bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9");
}

} // namespace

// The probe exports with every file write from the K-th on stopped before its rename, and is
// killed there; a second export of the same photos follows.
TEST(ExportLeftovers, AKilledExportLeavesNoEmptyFileAndTheNextRunNumbersOnlyWholeCopies)
{
    for (const int holdAt : { 1, 3 }) {
        SCOPED_TRACE(holdAt);
        TempDir dir;
        const QStringList sources = leftoversPhotos(dir, 6);
        const QString out = dir.filePath(QStringLiteral("Fotos/Exportadas"));

        QProcess probe;
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        probe.start(QStringLiteral(KAVLO_PROBE_PATH),
            QStringList { QStringLiteral("export"), QStringLiteral("--hold-at-write"),
                QString::number(holdAt) }
                + sources);
        ASSERT_TRUE(probe.waitForStarted(leftoversWaitMs));
        QByteArray printed;
        const bool holding = QTest::qWaitFor(
            [&] {
                probe.waitForReadyRead(50);
                printed += probe.readAllStandardOutput();
                return printed.contains("\"holding\"") || probe.state() == QProcess::NotRunning;
            },
            leftoversWaitMs);
        ASSERT_TRUE(holding && printed.contains("\"holding\""))
            << printed.toStdString() << probe.readAllStandardError().toStdString();
        probe.kill(); // SIGKILL
        ASSERT_TRUE(probe.waitForFinished(leftoversWaitMs));
        ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit);

        // Under a final name only ever a whole copy; what was cut short is hidden.
        QSet<QString> whole;
        for (const QString &name : entriesOf(out)) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            EXPECT_TRUE(isWholeJpeg(out + QLatin1Char('/') + name)) << name.toStdString();
            whole.insert(name);
        }
        EXPECT_EQ(whole.size(), holdAt - 1);

        const QJsonObject second = probeObject(QStringList { QStringLiteral("export") } + sources);
        EXPECT_TRUE(second.value(QStringLiteral("errors")).toArray().isEmpty());
        EXPECT_EQ(second.value(QStringLiteral("written")).toArray().size(), 6);

        // The copies the killed run finished are kept, and only their photos get a number;
        // nothing hidden is left.
        QStringList expected;
        for (int i = 1; i <= 6; ++i) {
            const QString name = QStringLiteral("IMG_000%1.jpg").arg(QString::number(i));
            expected.append(name);
            if (whole.contains(name))
                expected.append(QStringLiteral("IMG_000%1-2.jpg").arg(QString::number(i)));
        }
        const QStringList names = entriesOf(out);
        EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()),
            QSet<QString>(expected.cbegin(), expected.cend()));
        for (const QString &name : entriesOf(out))
            EXPECT_TRUE(isWholeJpeg(out + QLatin1Char('/') + name)) << name.toStdString();
    }
}

// Former versions held a copy's name with an empty file before writing it; a run killed then left
// it. The next export of that photo takes the name back; a file with contents, or an empty file
// under a name the run does not give, is nobody's leftover.
TEST(ExportLeftovers, EmptyFilesUnderTheRunsOwnNamesAndDeadTemporariesAreCleared)
{
    TempDir dir;
    const QStringList sources = leftoversPhotos(dir, 4);
    const QString out = dir.mkdir(QStringLiteral("Fotos/Exportadas"));
    dir.write(QStringLiteral("Fotos/Exportadas/IMG_0001.jpg"), "");
    dir.write(QStringLiteral("Fotos/Exportadas/IMG_0002.jpg"), "una copia anterior");
    dir.write(QStringLiteral("Fotos/Exportadas/img_0002-2.JPG"), "");
    dir.write(QStringLiteral("Fotos/Exportadas/IMG_0003.jpg"), "una copia anterior");
    dir.write(QStringLiteral("Fotos/Exportadas/notas.jpg"), "");
    dir.write(QStringLiteral("Fotos/Exportadas/IMG_0004.png"), "");
    // A write killed a moment ago: fresh, but nobody holds it.
    dir.write(QStringLiteral("Fotos/Exportadas/.kavlo-IMG_0004.jpg-Ab12Cd.tmp"), "cut short");

    QList<ExportItem> items;
    for (const QString &source : sources)
        items.append(leftoversItem(source));
    ExportRunner runner;
    bool finished = false;
    runner.start(items, ExportSettings(), [&finished](const QList<qint64> &) { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, leftoversWaitMs));
    EXPECT_TRUE(runner.errors().isEmpty()) << runner.errors().join('\n').toStdString();

    const QStringList names = entriesOf(out);
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()),
        QSet<QString>({ QStringLiteral("IMG_0001.jpg"), QStringLiteral("IMG_0002.jpg"),
            QStringLiteral("IMG_0002-2.jpg"), QStringLiteral("IMG_0003.jpg"),
            QStringLiteral("IMG_0003-2.jpg"), QStringLiteral("IMG_0004.jpg"),
            QStringLiteral("IMG_0004.png"), QStringLiteral("notas.jpg") }));
    for (const char *name : { "IMG_0001.jpg", "IMG_0002-2.jpg", "IMG_0003-2.jpg", "IMG_0004.jpg" })
        EXPECT_TRUE(isWholeJpeg(out + QLatin1Char('/') + QLatin1String(name))) << name;
    EXPECT_EQ(dir.read(QStringLiteral("Fotos/Exportadas/IMG_0002.jpg")),
        QByteArray("una copia anterior"));
    EXPECT_EQ(dir.read(QStringLiteral("Fotos/Exportadas/IMG_0003.jpg")),
        QByteArray("una copia anterior"));
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/notas.jpg")).size(), 0);
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/IMG_0004.png")).size(), 0);
}
