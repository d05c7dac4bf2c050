/*
 * Exercises a settings store through the JSON file it leaves on disk. Many tests open a store on a
 * path in a fresh temporary folder, change values, and then judge the result through a second
 * store or by parsing the file directly. The inner scopes matter: closing one destroys the store,
 * which writes what is still pending, so a reader opened earlier would see the old file. Other
 * tests put prepared or damaged text in place before opening, or make the write itself fail. The
 * two helpers at the top look at the folder without going through the store under test.
 */
#include "platform/files/AtomicFile.h"
#include "platform/prefs/Preferences.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The copies of damaged files kept in the folder, sorted.
QStringList asideCopies(const TempDir &dir)
{
    // The wildcard finds the word anywhere in a name, whatever stamp or number surrounds it, and
    // preferences.json itself does not match.
    return QDir(dir.path()).entryList({ QStringLiteral("*ilegible*") }, QDir::Files, QDir::Name);
}

// Gives an empty object when the file is missing, is not JSON or holds something other than an
// object. That lets a caller poll for a key before the file exists, but it cannot tell those cases
// apart.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(Preferences, TypedValuesSurviveARestart)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    // The 890 milliseconds make the comparison fail if the stored form is cut to whole seconds;
    // UTC keeps the instant independent of the machine's time zone.
    const QDateTime when = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    {
        Preferences preferences(path);
        preferences.setValue(QStringLiteral("flag"), true);
        preferences.setValue(QStringLiteral("cellSize"), 200);
        preferences.setValue(QStringLiteral("zoom"), 1.5);
        preferences.setValue(QStringLiteral("name"), QStringLiteral("Año «x»"));
        preferences.setValue(
            QStringLiteral("recent"), QStringList { QStringLiteral("/a"), QStringLiteral("/b") });
        // The length has to be given: the first byte is zero, and without the 3 the array would
        // come out empty. The byte 0xff is not valid UTF-8, so these bytes cannot go into a JSON
        // string unencoded.
        preferences.setValue(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
        preferences.setValue(QStringLiteral("when"), when);
        // A date inside a map and a list of mixed kinds: the conversion to and from JSON has to
        // reach into containers, not just handle the top value.
        preferences.setValue(QStringLiteral("nested"),
            QVariantMap {
                { QStringLiteral("list"), QVariantList { 1, QStringLiteral("two"), false } },
                { QStringLiteral("at"), when } });
    } // the destructor flushes

    Preferences reread(path);
    EXPECT_EQ(reread.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(reread.integer(QStringLiteral("cellSize")), 200);
    // A whole number can also be read as a double. The opposite direction is stricter: the next
    // test expects 1.5 to be refused as an integer.
    EXPECT_EQ(reread.doubleValue(QStringLiteral("cellSize")), 200.0);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("zoom")), 1.5);
    EXPECT_EQ(reread.string(QStringLiteral("name")), QStringLiteral("Año «x»"));
    EXPECT_EQ(reread.stringList(QStringLiteral("recent")),
        (QStringList { QStringLiteral("/a"), QStringLiteral("/b") }));
    EXPECT_EQ(reread.data(QStringLiteral("blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reread.date(QStringLiteral("when")), when);
    const auto nested = reread.map(QStringLiteral("nested"));
    // Stops here when the map is absent, since the lines below dereference it.
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->value(QStringLiteral("at")).toDateTime(), when);
    const QVariantList list = nested->value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).toLongLong(), 1);
    EXPECT_EQ(list.at(1).toString(), QStringLiteral("two"));
    EXPECT_EQ(list.at(2).toBool(), false);
}

TEST(Preferences, AWrongKindOrAMissingKeyReadsAsAbsent)
{
    TempDir dir;
    // Valid JSON throughout, so the file itself loads; only the kinds are unsuitable. The object
    // under "fake" has a $date key whose text is no date.
    const QString path = dir.write(QStringLiteral("preferences.json"),
        R"({"cellSize": "big", "ratio": 1.5, "flag": 1, "list": ["a", 2],
                                       "fake": {"$date": "not a date"}, "future": {"x": 1}})");
    Preferences preferences(path);
    struct Case
    {
        const char *what;
        bool absent;
    };
    // The accessors run while this table is built; the loop below only reports. Nothing is
    // coerced: 1.5 does not become 1 or 2, the number 1 does not count as true, and a list with
    // one number among its strings is refused as a whole rather than shortened.
    const Case cases[] = {
        { "string read as double", !preferences.doubleValue(QStringLiteral("cellSize")) },
        { "string read as integer", !preferences.integer(QStringLiteral("cellSize")) },
        { "fraction read as integer", !preferences.integer(QStringLiteral("ratio")) },
        { "number read as bool", !preferences.boolValue(QStringLiteral("flag")) },
        { "mixed list read as string list", !preferences.stringList(QStringLiteral("list")) },
        { "bad date", !preferences.date(QStringLiteral("fake")) },
        { "map read as string", !preferences.string(QStringLiteral("future")) },
        { "never set",
            !preferences.contains(QStringLiteral("neverSet"))
                && !preferences.boolValue(QStringLiteral("neverSet")) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.absent);
    }
    // The failed reads above left the value alone: it is still there for the accessor of its own
    // kind.
    EXPECT_EQ(preferences.string(QStringLiteral("cellSize")), QStringLiteral("big"));
}

TEST(Preferences, UnknownKeysAreKeptWhenOthersChange)
{
    TempDir dir;
    // The key nobody asks for holds a null deep inside a list, a value that is easily dropped when
    // JSON is converted to other types and back.
    const QString path = dir.write(QStringLiteral("preferences.json"),
        R"({"later.feature": {"deep": [1, {"x": null}]}, "cellSize": 120})");
    {
        Preferences preferences(path);
        preferences.setValue(QStringLiteral("cellSize"), 240);
    }
    const QJsonObject stored = readJson(path);
    EXPECT_EQ(stored.value(QStringLiteral("cellSize")).toInt(), 240);
    // The compact form has no white space, so the subtree can be compared byte for byte, null
    // included.
    EXPECT_EQ(QJsonDocument(stored.value(QStringLiteral("later.feature")).toObject())
                  .toJson(QJsonDocument::Compact),
        QByteArray(R"({"deep":[1,{"x":null}]})"));
}

TEST(Preferences, OneSignalPerChangedKey)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    // Attached before the first change, because a spy records only what is emitted after it is
    // connected.
    QSignalSpy spy(&preferences, &Preferences::valueChanged);
    preferences.setValue(QStringLiteral("a"), 1);
    preferences.setValue(QStringLiteral("a"), 1); // same value: nothing changes
    preferences.setValue(QStringLiteral("b"), QStringLiteral("x"));
    preferences.remove(QStringLiteral("a"));
    preferences.remove(QStringLiteral("a")); // already gone
    // Five calls, three signals: the first set of "a", the set of "b" and the first removal. The
    // assertion also guards the indexing below.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("b"));
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("a"));
}

TEST(Preferences, RefusesValuesWithoutAStoredForm)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    // JSON has no number for NaN or infinity, so the store has to refuse them when they are set,
    // where the caller can still learn of it.
    EXPECT_FALSE(
        preferences.setValue(QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(
        preferences.setValue(QStringLiteral("x"), std::numeric_limits<double>::infinity()));
    // The NaN sits behind a valid 1.0, so looking at the first element alone would let the list
    // through.
    EXPECT_FALSE(preferences.setValue(QStringLiteral("x"), QVariantList { 1.0, std::nan("") }));
    // A refused value must not leave its key behind either.
    EXPECT_FALSE(preferences.contains(QStringLiteral("x")));
}

TEST(Preferences, WritesSoonAfterAChangeWithoutAnExplicitFlush)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    // Stays open until the end of the test, so the write cannot come from the destructor.
    Preferences preferences(path);
    preferences.setValue(QStringLiteral("showSidebar"), false);
    // The write is debounced on the event loop; wait for the file with a deadline.
    QDeadlineTimer deadline(5000);
    // Waits for the key rather than its value: the value is false, which a missing key would also
    // give through toBool. A file that does not exist yet reads as an empty object, so the loop
    // just goes on.
    while (!deadline.hasExpired() && !readJson(path).contains(QStringLiteral("showSidebar")))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A missing key gives an undefined value, which is not equal to false, so running out of time
    // fails here.
    EXPECT_EQ(readJson(path).value(QStringLiteral("showSidebar")), QJsonValue(false));
}

TEST(Preferences, AnInterruptedWriteLeavesThePreviousFileWhole)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        Preferences preferences(path);
        preferences.setValue(QStringLiteral("cellSize"), 120);
    }
    const QByteArray before = dir.read(QStringLiteral("preferences.json"));
    // Without this, a first write that produced nothing would let the comparison further down pass
    // with two empty arrays.
    ASSERT_FALSE(before.isEmpty());

    QString abandoned;
    // The hook is set on the class, not on one store, so it applies to whichever file is written
    // while it is in place.
    AtomicFile::setBeforeRenameHookForTesting([&](const QString &temp) {
        abandoned = temp;
        return false; // the process "dies" between the complete temporary file and the rename
    });
    {
        Preferences preferences(path);
        preferences.setValue(QStringLiteral("cellSize"), 300);
        preferences.setValue(QStringLiteral("other"), QStringLiteral("value"));
    }
    // Cleared only once the scope above has closed, because the destructor's write must still meet
    // the hook. Left in place, it would cut off the writes of later tests and refer to a local
    // variable that no longer exists.
    AtomicFile::setBeforeRenameHookForTesting({});

    EXPECT_EQ(dir.read(QStringLiteral("preferences.json")), before);
    // Also proves that the hook was called: otherwise the name would be empty and the rename would
    // never have been interrupted.
    EXPECT_TRUE(
        QFileInfo(abandoned).fileName().startsWith(QLatin1String(".kavlo-preferences.json-")));
    // Neither of the two changes may show, not the new 300 nor the added key: the file is the old
    // one or the new one, never a mixture.
    Preferences reread(path);
    EXPECT_EQ(reread.integer(QStringLiteral("cellSize")), 120);
    EXPECT_FALSE(reread.contains(QStringLiteral("other")));
}

TEST(Preferences, ADamagedFileIsKeptAsideNotLost)
{
    TempDir dir;
    // Cut off before the closing brace, like a file whose writing stopped halfway.
    const QString path = dir.write(QStringLiteral("preferences.json"), "{\"cellSize\": 12");
    QString copy;
    {
        Preferences preferences(path);
        // Nothing is salvaged from the readable part: the 12 does not appear as a value.
        EXPECT_FALSE(preferences.contains(QStringLiteral("cellSize")));
        ASSERT_TRUE(preferences.damage());
        // Remembered here because the checks on the copy come after the store has been destroyed.
        copy = preferences.damage()->copy;
        preferences.setValue(QStringLiteral("cellSize"), 150);
    }
    // Exactly one copy, under the name the store reported; the later write of 150 adds no second
    // one.
    EXPECT_EQ(asideCopies(dir), QStringList { QFileInfo(copy).fileName() });
    EXPECT_EQ(dir.read(QFileInfo(copy).fileName()), QByteArray("{\"cellSize\": 12"));
    EXPECT_EQ(readJson(path).value(QStringLiteral("cellSize")).toInt(), 150);

    // A file that reads well, or none at all, is no damage.
    EXPECT_FALSE(Preferences(path).damage());
    EXPECT_FALSE(Preferences(dir.filePath(QStringLiteral("none.json"))).damage());
}

TEST(Preferences, EveryDamageKeepsItsOwnCopy)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    // Three ways to be unreadable as settings: text cut short, valid JSON whose top level is a
    // list, and bytes that are not text. The length 11 takes in the final zero byte: 2 bytes, 8
    // characters and the zero.
    const QByteArray damages[] = { "{\"cellSize\": 12", "[\"not\", \"a\", \"map\"]",
        QByteArray("\xff\xfe garbage\0", 11) };
    QStringList copies;
    for (const QByteArray &damaged : damages) {
        SCOPED_TRACE(damaged.toStdString());
        // Overwrites the good file that the previous round left, so every round starts from
        // damage.
        dir.write(QStringLiteral("preferences.json"), damaged);
        Preferences preferences(path);
        ASSERT_TRUE(preferences.damage());
        EXPECT_TRUE(preferences.damage()->error.isEmpty());
        copies.append(QFileInfo(preferences.damage()->copy).fileName());
        // The store starts empty and its first change replaces the damaged file.
        EXPECT_TRUE(preferences.keys().isEmpty());
        preferences.setValue(QStringLiteral("cellSize"), 150);
        // The store is still open, so the file has to be complete when flush returns for the next
        // line to read it.
        preferences.flush();
        EXPECT_EQ(readJson(path).value(QStringLiteral("cellSize")).toInt(), 150);
    }
    // Three copies side by side, each with the bytes of its own damage: none replaced another.
    copies.sort();
    // The names were gathered in order of damage; sorting them matches the listing by name.
    // Equality means that every reported copy exists and that no unreported one does.
    EXPECT_EQ(asideCopies(dir), copies);
    EXPECT_EQ(copies.size(), 3);
    QList<QByteArray> kept;
    for (const QString &copy : std::as_const(copies)) {
        // Rounds this quick can share the same stamp, and the optional number leaves room for
        // that: preferences-ilegible-20260304-050607.json matches, and so does the same name with
        // -2 before .json.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral(R"(^preferences-ilegible-\d{8}-\d{6}(-\d+)?\.json$)"))
                .match(copy)
                .hasMatch())
            << copy.toStdString();
        kept.append(dir.read(copy));
    }
    // Looked up by content, not position, because the order of the names need not be the order of
    // the damages.
    for (const QByteArray &damaged : damages)
        EXPECT_TRUE(kept.contains(damaged)) << damaged.toStdString();
}

TEST(PreferencesProbe, SetAndGetThroughTheProbe)
{
    TempDir config;
    // Both runs of the probe get the same temporary configuration folder, which lets them share
    // settings and keeps them away from those of whoever runs the tests.
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=") + config.path() };
    const ToolResult set = runProbe({ QStringLiteral("prefs"), QStringLiteral("set"),
                                        QStringLiteral("cellSize"), QStringLiteral("200") },
        environment);
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // A new process, so the value can only come from what the first one wrote to disk.
    const ToolResult get
        = runProbe({ QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("cellSize") },
            environment);
    EXPECT_EQ(get.out.trimmed(), QByteArray("200"));
    // The argument was the text 200, but a JSON number is stored: a string "200" would not be
    // equal.
    EXPECT_EQ(readJson(config.filePath(QStringLiteral("kavlo/preferences.json")))
                  .value(QStringLiteral("cellSize")),
        QJsonValue(200));

    const ToolResult missing = runProbe(
        { QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("nope") }, environment);
    EXPECT_EQ(missing.out.trimmed(), QByteArray("null"));

    // An opening brace without its object is not valid JSON, and the command must fail instead of
    // storing the text as a string.
    const ToolResult bad = runProbe({ QStringLiteral("prefs"), QStringLiteral("set"),
                                        QStringLiteral("k"), QStringLiteral("{oops") },
        environment);
    EXPECT_NE(bad.exitCode, 0);
}

// A settings file that cannot be written is told once per failed write, in the user's words,
// and what was not written stays in memory and goes out with the next write that can be made.
TEST(Preferences, AWriteThatFailsIsToldWithItsReason)
{
    enum class Where { fullDisk, readOnlyDisk, fileForFolder };
    struct Case
    {
        Where where;
        // Null where only the fixed beginning of the message and the presence of a reason are
        // checked.
        const char *text;
    };
    const Case cases[] = {
        { Where::fullDisk, "No se pudieron guardar los ajustes: no queda espacio en el disco" },
        { Where::readOnlyDisk, "No se pudieron guardar los ajustes: el disco es de solo lectura" },
        { Where::fileForFolder, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.where));
        // The folder, disk and view are declared before the store, so they are destroyed after it
        // and its path still exists while its destructor runs.
        TempDir dir;
        std::unique_ptr<SmallDisk> disk;
        std::unique_ptr<ReadOnlyView> view;
        QString path;
        switch (c.where) {
        case Where::fullDisk:
            disk = std::make_unique<SmallDisk>(256 * 1024);
            if (!disk->isValid())
                GTEST_SKIP() << disk->error().toStdString();
            // The disk must really be full, or the write would succeed and no failure would be
            // reported.
            ASSERT_TRUE(disk->fill());
            path = disk->filePath(QStringLiteral("preferences.json"));
            break;
        case Where::readOnlyDisk:
            dir.mkdir(QStringLiteral("config"));
            view = std::make_unique<ReadOnlyView>(dir.filePath(QStringLiteral("config")));
            if (!view->isValid())
                GTEST_SKIP() << view->error().toStdString();
            path = view->filePath(QStringLiteral("preferences.json"));
            break;
        case Where::fileForFolder:
            // With a plain file named config, neither the folder nor anything below it can be
            // created.
            dir.write(QStringLiteral("config"), "a file where the folder belongs");
            path = dir.filePath(QStringLiteral("config/preferences.json"));
            break;
        }
        Preferences preferences(path);
        QSignalSpy failed(&preferences, &Preferences::writeFailed);
        preferences.setValue(QStringLiteral("cellSize"), 220.0);
        preferences.flush();
        // The wait counts only signals that arrive while it runs, so the failure has to be
        // delivered through the event loop after flush has returned.
        ASSERT_TRUE(failed.wait(20000));
        ASSERT_EQ(failed.size(), 1);
        const QString text = failed.first().first().toString();
        if (c.text) {
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(text.startsWith(QStringLiteral("No se pudieron guardar los ajustes: ")))
                << text.toStdString();
            // The fixed beginning is 36 characters long, counting its last space, so anything
            // longer carries a reason.
            EXPECT_GT(text.size(), 36);
        }
        EXPECT_EQ(preferences.doubleValue(QStringLiteral("cellSize")), 220.0);
        // Once the disk has room again, the next write carries the value that failed.
        if (c.where == Where::fullDisk) {
            ASSERT_TRUE(disk->release(128 * 1024));
            // Only the new key is set. If cellSize then appears in the file, it was carried over
            // from the failed write.
            preferences.setValue(QStringLiteral("autoAdvance"), true);
            preferences.flush();
            EXPECT_EQ(readJson(path).value(QStringLiteral("cellSize")).toDouble(), 220.0);
            EXPECT_EQ(failed.size(), 1);
        }
    }
}
