// The sentence that describes a settings backup: its record read from "info.json" (all five
// keys, a dated ISO 8601 time), and the text in Spanish in the machine's time zone, whatever its
// language.

#include "settings/BackupCenter.h"
#include "settings/BackupInfo.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A valid record that the tests vary. Each call builds a new object, so a change made for one case
// does not reach the next.
QJsonObject fullRecord()
{
    return QJsonObject {
        { QStringLiteral("version"), QStringLiteral("1.4.2") },
        { QStringLiteral("date"), QStringLiteral("2026-03-01T20:30:00Z") },
        { QStringLiteral("mac"), QStringLiteral("Estudio de Ana") },
        { QStringLiteral("passwords"), true },
        { QStringLiteral("thumbs"), false },
    };
}

// The probe's sentence for a record written to a file, in the given environment.
QString describedByProbe(
    const TempDir &dir, const QJsonObject &record, const QStringList &environment)
{
    // Calls with the same directory write to the same file name, so a record lasts until the next
    // call.
    const QString path = dir.write(QStringLiteral("info.json"), QJsonDocument(record).toJson());
    // The probe is a process of its own, so the time zone and language given here apply to it from
    // its start and leave the test process alone.
    const ToolResult result = runProbe({ QStringLiteral("describebackup"), path }, environment);
    // An ASSERT cannot stand here, since it needs a function that returns void. If the output is
    // no JSON, the text is empty and the caller's comparison fails.
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QJsonDocument::fromJson(result.out).object().value(QStringLiteral("text")).toString();
}

} // namespace

TEST(BackupDescription, TheRecordNeedsAllFiveKeysWithValuesOfTheirKind)
{
    const std::optional<BackupInfo> full = BackupInfo::fromJson(fullRecord());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->version, QStringLiteral("1.4.2"));
    EXPECT_EQ(full->date, QDateTime(QDate(2026, 3, 1), QTime(20, 30), Qt::UTC));
    EXPECT_EQ(full->mac, QStringLiteral("Estudio de Ana"));
    EXPECT_TRUE(full->passwords);
    EXPECT_FALSE(full->thumbs);
    // Writing the record and reading it again must lose nothing; the date goes back out in UTC
    // with a "Z" and without fractions of a second.
    EXPECT_EQ(BackupInfo::fromJson(full->toJson()), full);
    EXPECT_EQ(full->toJson().value(QStringLiteral("date")).toString(),
        QStringLiteral("2026-03-01T20:30:00Z"));

    // No key has a default: a record that lacks any one of the five is refused as a whole.
    for (const char *key : { "version", "date", "mac", "passwords", "thumbs" }) {
        QJsonObject record = fullRecord();
        record.remove(QString::fromLatin1(key));
        EXPECT_FALSE(BackupInfo::fromJson(record)) << "without " << key;
    }

    // One key of the full record, the value that replaces it and whether the record still decodes.
    struct Case
    {
        const char *key;
        QJsonValue value;
        bool decodes;
    };
    // Values are not converted between kinds: a number is no version, the string "true" and the
    // number 1 are no booleans, and null is no name. An empty name is still a string, so it
    // decodes.
    const Case cases[] = {
        { "version", 1.4, false },
        { "mac", QJsonValue::Null, false },
        { "passwords", QStringLiteral("true"), false },
        { "thumbs", 1, false },
        { "date", 793650600.0, false },
        { "date", QStringLiteral("ayer"), false },
        // A time without its zone could be any instant.
        { "date", QStringLiteral("2026-03-01T20:30:00"), false },
        { "date", QStringLiteral("2026-03-01T21:30:00+01:00"), true },
        { "mac", QString(), true },
    };
    for (const Case &c : cases) {
        QJsonObject record = fullRecord();
        record.insert(QString::fromLatin1(c.key), c.value);
        SCOPED_TRACE(QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString());
        const std::optional<BackupInfo> info = BackupInfo::fromJson(record);
        EXPECT_EQ(info.has_value(), c.decodes);
        // The one dated case that decodes, 21:30 at +01:00, is 20:30 UTC, the same instant as in
        // the full record.
        if (info && QLatin1String(c.key) == QLatin1String("date")) {
            EXPECT_EQ(info->date, full->date);
        }
    }
}

TEST(BackupDescription, ACopyWithoutItsRecord)
{
    // Without a record the sentence names just the application; the probe called without a path
    // must answer the same.
    EXPECT_EQ(BackupCenter::describe(std::nullopt), QStringLiteral("Copia de Kavlo."));
    TempDir dir;
    const ToolResult bare = runProbe({ QStringLiteral("describebackup") });
    EXPECT_EQ(QJsonDocument::fromJson(bare.out).object().value(QStringLiteral("text")).toString(),
        QStringLiteral("Copia de Kavlo."));
    // A record that does not decode describes the copy the same way.
    QJsonObject broken = fullRecord();
    broken.remove(QStringLiteral("thumbs"));
    EXPECT_EQ(describedByProbe(dir, broken, {}), QStringLiteral("Copia de Kavlo."));
}

TEST(BackupDescription, TheSentenceInTheMachinesTimeZoneAndAlwaysInSpanish)
{
    TempDir dir;
    // The time zone and language of the probe's environment, and the date as the sentence must
    // write it.
    struct Case
    {
        const char *zone;
        const char *language;
        const char *when;
    };
    // 20:30 UTC on 1 March: the evening in Madrid, the afternoon in New York, the next morning
    // in Tokyo.
    const Case cases[] = {
        { "Europe/Madrid", "es_ES.UTF-8", "1 de marzo de 2026, 21:30" },
        { "America/New_York", "de_DE.UTF-8", "1 de marzo de 2026, 15:30" },
        { "Asia/Tokyo", "en_US.UTF-8", "2 de marzo de 2026, 5:30" },
        { "UTC", "C", "1 de marzo de 2026, 20:30" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        // LC_ALL takes precedence over LANG and the other locale variables. Setting both keeps the
        // language of the machine that runs the tests out of the result.
        const QStringList environment { QStringLiteral("TZ=") + QLatin1String(c.zone),
            QStringLiteral("LANG=") + QLatin1String(c.language),
            QStringLiteral("LC_ALL=") + QLatin1String(c.language) };
        // Only the date varies between the cases. Tokyo, nine hours ahead, turns 20:30 into 5:30
        // of the following day, so the day must be taken after the conversion, and the hour has no
        // leading zero.
        EXPECT_EQ(describedByProbe(dir, fullRecord(), environment),
            QStringLiteral("Copia del %1, hecha en «Estudio de Ana» con Kavlo 1.4.2. "
                           "Incluye las contraseñas de los servidores FTP.")
                .arg(QString::fromUtf8(c.when)));
    }
}

TEST(BackupDescription, NameVersionAndPasswordsAsTheRecordHasThem)
{
    TempDir dir;
    const QStringList madrid { QStringLiteral("TZ=Europe/Madrid") };
    // The four fields that replace those of the full record, and the whole sentence expected; the
    // date stays the same.
    struct Case
    {
        QString mac;
        QString version;
        bool passwords;
        bool thumbs;
        QString expected;
    };
    const QString date = QStringLiteral("Copia del 1 de marzo de 2026, 21:30, hecha en «");
    // Name and version go into the sentence as they are. An empty name leaves the quotation marks
    // with nothing between them, and an empty version leaves a blank before the full stop. The
    // "%1" in the second name must come out literally, so filling in one value must not treat an
    // earlier one as a template. The first two cases differ in "thumbs" and yet end alike: the
    // sentence does not mention it.
    const Case cases[] = {
        { QString(), QStringLiteral("1.4.2"), false, false,
            date + QStringLiteral("» con Kavlo 1.4.2. Sin contraseñas de los servidores FTP.") },
        { QStringLiteral("Taller & «Sur» %1"), QStringLiteral("2.0 (beta)"), false, true,
            date
                + QStringLiteral("Taller & «Sur» %1» con Kavlo 2.0 (beta). Sin contraseñas de los "
                                 "servidores FTP.") },
        { QStringLiteral("Portátil"), QString(), true, true,
            date
                + QStringLiteral("Portátil» con Kavlo . Incluye las contraseñas de los servidores "
                                 "FTP.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QJsonObject record = fullRecord();
        record.insert(QStringLiteral("mac"), c.mac);
        record.insert(QStringLiteral("version"), c.version);
        record.insert(QStringLiteral("passwords"), c.passwords);
        record.insert(QStringLiteral("thumbs"), c.thumbs);
        EXPECT_EQ(describedByProbe(dir, record, madrid), c.expected);
    }
}

TEST(BackupDescription, TheDateIsTheLongDateWithTheTimeAndNoWeekday)
{
    TempDir dir;
    // 17:42 UTC on Sunday 4 October 2026 is 19:42 in Madrid (summer time).
    QJsonObject record = fullRecord();
    // In October Madrid is two hours ahead of UTC, in March one. The offset therefore has to come
    // from the backup's own date and cannot be a constant.
    record.insert(QStringLiteral("date"), QStringLiteral("2026-10-04T17:42:00Z"));
    const QString expected = QStringLiteral(
        "Copia del 4 de octubre de 2026, 19:42, hecha en «Estudio de Ana» con Kavlo 1.4.2. "
        "Incluye las contraseñas de los servidores FTP.");
    EXPECT_EQ(describedByProbe(dir, record, { QStringLiteral("TZ=Europe/Madrid") }), expected);
    // The pane and the sentence write a copy's date alike.
    const std::optional<BackupInfo> info = BackupInfo::fromJson(record);
    // describe() runs in the test process here, in whatever time zone that has. The check holds in
    // any zone, since both texts are made in the same one.
    ASSERT_TRUE(info);
    EXPECT_TRUE(BackupCenter::describe(info).contains(BackupCenter::dateText(info->date)));
}
