/*
 * Turns the application's signals and settings into plain blocking helpers for command-line runs.
 * openAndWait goes through loadAfter, which spins a local event loop on the calling thread until
 * CoreState reports a loaded folder or the time runs out. StorageForRun changes the shared
 * Preferences, so it has to outlive the work that reads the setting.
 */
#include "ProbeSupport.h"
#include "ProbeRegistry.h"

#include "model/AppState.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

namespace {

const QString kStorageKey = QStringLiteral("marksStorage");

} // namespace

QString absolutePath(const QString &path)
{
    // cleanPath works on the text alone, so links stay unresolved: "/a/../b/./c" becomes "/b/c".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isFolder(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(FileNames::encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QJsonObject marksJson(const Marks &marks)
{
    QJsonObject object;
    if (marks.c)
        object.insert(QStringLiteral("c"), *marks.c);
    if (marks.r)
        object.insert(QStringLiteral("r"), *marks.r);
    if (marks.t)
        object.insert(QStringLiteral("t"), *marks.t);
    if (marks.o)
        object.insert(QStringLiteral("o"), *marks.o);
    if (marks.k) {
        object.insert(QStringLiteral("k"),
            QJsonObject { { QStringLiteral("x"), marks.k->x }, { QStringLiteral("y"), marks.k->y },
                { QStringLiteral("w"), marks.k->w }, { QStringLiteral("h"), marks.k->h },
                { QStringLiteral("angle"), marks.k->angle } });
    }
    return object;
}

bool validStorage(const QString &storage)
{
    return storage.isEmpty() || storage == QLatin1String("folderFile")
        || storage == QLatin1String("xmp");
}

StorageForRun::StorageForRun(const QString &storage)
{
    if (storage.isEmpty())
        return;
    // Stays false for an empty mode, so the destructor then leaves the preferences untouched.
    m_set = true;
    m_previous = Preferences::shared().value(kStorageKey);
    Preferences::shared().setValue(kStorageKey, storage);
}

StorageForRun::~StorageForRun()
{
    if (!m_set)
        return;
    Preferences::shared().setValue(kStorageKey, m_previous);
    // Whatever reached the file meanwhile is put back too.
    Preferences::shared().flush();
}

bool loadAfter(CoreState &state, const std::function<void()> &start)
{
    QEventLoop loop;
    bool loaded = false;
    // Connected before start() runs, because a load that ends inside start() would quit a loop not
    // yet running; the flag records it and exec() is skipped.
    QObject::connect(&state, &CoreState::folderLoaded, &loop, [&loop, &loaded] {
        loaded = true;
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    start();
    if (!loaded)
        loop.exec();
    return loaded;
}

bool openAndWait(CoreState &state, const QString &folder, bool tree)
{
    return loadAfter(state, [&] { state.app().goToFolder(folder, tree, false); });
}

void holdForever(const QString &what)
{
    static std::once_flag printed;
    std::call_once(printed, [&what] {
        printJson(QJsonObject { { QStringLiteral("holding"), what } });
    });
    static std::mutex never;
    static std::condition_variable woken;
    std::unique_lock lock(never);
    // Waiting releases the mutex, so later callers can get in and block too; the loop absorbs
    // spurious wakeups.
    for (;;)
        woken.wait(lock);
}
