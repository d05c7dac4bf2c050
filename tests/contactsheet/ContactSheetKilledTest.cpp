// A sheet whose process is killed while it is drawn leaves only a hidden temporary file, and the
// next sheet made into that folder clears it.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int killedSheetWaitMs = 120000;

QStringList killedSheetEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(ContactSheetKilled, TheNextSheetIntoTheFolderClearsWhatTheKilledOneLeft)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    for (int number = 1; number <= 3; ++number) {
        FixtureMaker::JpegOptions options;
        options.size = QSize(160, 120);
        ASSERT_TRUE(FixtureMaker::writeJpeg(
            dir.filePath(QStringLiteral("Boda/DSC_000%1.JPG").arg(QString::number(number))),
            options));
    }
    const QString config = dir.mkdir(QStringLiteral("config"));
    const QString sheets = dir.mkdir(QStringLiteral("hojas"));
    const QString out = sheets + QStringLiteral("/hoja.pdf");

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(KAVLO_PROBE_PATH),
        { QStringLiteral("contactsheet"), folder, QStringLiteral("-o"), out,
            QStringLiteral("--hold") });
    ASSERT_TRUE(probe.waitForStarted(killedSheetWaitMs));
    QByteArray printed;
    const bool holding = QTest::qWaitFor(
        [&] {
            probe.waitForReadyRead(50);
            printed += probe.readAllStandardOutput();
            return printed.contains("\"holding\"") || probe.state() == QProcess::NotRunning;
        },
        killedSheetWaitMs);
    ASSERT_TRUE(holding && printed.contains("\"holding\""))
        << printed.toStdString() << probe.readAllStandardError().toStdString();
    probe.kill(); // SIGKILL, in the middle of the drawing
    ASSERT_TRUE(probe.waitForFinished(killedSheetWaitMs));

    // No sheet under its name, only what was being drawn, hidden.
    const QStringList left = killedSheetEntries(sheets);
    EXPECT_FALSE(left.contains(QStringLiteral("hoja.pdf")));
    for (const QString &name : left)
        EXPECT_TRUE(name.startsWith(QLatin1Char('.'))) << name.toStdString();

    const ToolResult again
        = runProbe({ QStringLiteral("contactsheet"), folder, QStringLiteral("-o"), out },
            { QStringLiteral("XDG_CONFIG_HOME=") + config });
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(killedSheetEntries(sheets), QStringList { QStringLiteral("hoja.pdf") });
    QFile sheet(out);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sheet.read(5) == "%PDF-");
}

// Sheets of earlier versions drew into ".<name>.<12 hex digits>.part" files that nobody removed
// when they were cut short; the next sheet of that name clears those untouched for a while.
TEST(ContactSheetKilled, PartsThatEarlierSheetsLeftGoWithTheNextSheet)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(160, 120);
    ASSERT_TRUE(
        FixtureMaker::writeJpeg(dir.filePath(QStringLiteral("Boda/DSC_0001.JPG")), options));
    const QString config = dir.mkdir(QStringLiteral("config"));
    const QString sheets = dir.mkdir(QStringLiteral("hojas"));
    struct Case
    {
        const char *name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        { ".hoja.pdf.0123456789ab.part", true, true },
        { ".hoja.pdf.0123456789AB-final.part", true, true },
        // Being written by some sheet at this moment, as far as anyone can tell.
        { ".hoja.pdf.ba9876543210.part", false, false },
        // Not a sheet's: another name, another form.
        { ".otra.pdf.0123456789ab.part", true, false },
        { ".hoja.pdf.0123.part", true, false },
    };
    for (const Case &c : cases) {
        const QString path = dir.write(QStringLiteral("hojas/") + QLatin1String(c.name), "%PDF-");
        if (c.old) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(
                QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
        }
    }
    const ToolResult made = runProbe({ QStringLiteral("contactsheet"), folder, QStringLiteral("-o"),
                                         sheets + QStringLiteral("/hoja.pdf") },
        { QStringLiteral("XDG_CONFIG_HOME=") + config });
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    for (const Case &c : cases) {
        EXPECT_EQ(QFileInfo::exists(sheets + QLatin1Char('/') + QLatin1String(c.name)), !c.removed)
            << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(sheets + QStringLiteral("/hoja.pdf")));
}
