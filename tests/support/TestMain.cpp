// The main of every test binary: a QApplication on the offscreen platform, with every XDG folder
// and QStandardPaths' test mode pointed at a private folder of this process, so that no test
// sees the user's settings, caches or data.

#include "app/WidgetHooks.h"
#include "features/StateFeatures.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

// The sanitizers' settings, compiled in so that they hold however a test binary is started
// (ctest, by hand, under a debugger). The runtime asks for these before main.
#if defined(KAVLO_ADDRESS_SANITIZER)

// The runtime, watching __tls_get_addr, takes a thread's dynamic TLS block for an old glibc's
// block with a header whenever the block happens to start 16 bytes into a page, and reads a length
// from before it. The leak check at exit then walks a wrong range and dies ("Tracer caught signal
// 11", "LeakSanitizer has encountered a fatal error") in a run without a leak, now and then,
// most often in the application with its many threads (seen with GCC 12's runtime). Without the
// watch that cannot happen.
#define KAVLO_TLS_SETTING "intercept_tls_get_addr=0"

extern "C" {

// Freed memory is overwritten (its first 64 KiB): the runtime keeps freed blocks unused for a
// while, and a read through a dangling pointer made inside an uninstrumented library (Qt's string
// comparisons reading a QStringView into a destroyed QString) would otherwise find the old
// contents intact and go unnoticed; overwritten, it gives a wrong result that a test sees.
const char *__asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:"
           "max_free_fill_size=65536:" KAVLO_TLS_SETTING;
}

// libcurl reads the numbers of a server's reply with strtol on its receive buffer, which is not
// ended by a zero: the strict string checks then report the read past the number as an
// overflow, now and then, as the heap's history decides. Such reports from calls made inside
// libcurl are its own and not Kavlo's.
const char *__asan_default_suppressions()
{
    return "interceptor_via_lib:libcurl.so.4\n";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks inside system libraries that are not Kavlo's to free. libcrypto's: one block of 904 bytes
// that it allocates for itself, reported now and then at the exit of a test that sent through
// libcurl, its stack ending inside libcrypto. vasprintf's: glib makes its formatted strings with
// libc's vasprintf, and libc has no frame pointers, so a string glib keeps (as a GStreamer plugin
// does once media plays) is seen with vasprintf as its last frame; Kavlo never calls vasprintf.
const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libx265\n"
           "leak:libpulse\n"
           "leak:libcrypto\n"
           "leak:__vasprintf_internal\n";
}

} // extern "C"

#endif

namespace {

// What a test sees of the machine is what it puts there itself: the system's XDG folders are
// private ones, so that no application installed on the machine (its desktop entry, its file
// associations in a "mimeapps.list") shows among the editors or in an Open With menu; only the
// machine's database of file types and its icon themes, which name no application, are linked
// in. The fonts are those of the packages tools/deps.sh installs, with the generic families
// fixed (support/fonts.conf). The locale is C.UTF-8 whatever the machine's; a test that needs
// another sets it. The real application a test starts (support/AppSession, the session scripts)
// inherits all of it.
void sealFromTheMachine(const QByteArray &root)
{
    const QString systemData = QString::fromLocal8Bit(root + "/system-data");
    QDir().mkpath(systemData + QStringLiteral("/applications"));
    for (const char *shared : { "mime", "icons" }) {
        const QString target = QStringLiteral("/usr/share/") + QLatin1String(shared);
        if (QFileInfo::exists(target))
            QFile::link(target, systemData + QLatin1Char('/') + QLatin1String(shared));
    }
    const QByteArray systemConfig = root + "/system-config";
    QDir().mkpath(QString::fromLocal8Bit(systemConfig));
    qputenv("XDG_DATA_DIRS", systemData.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", systemConfig);
    qputenv("FONTCONFIG_FILE", KAVLO_TESTS_DIR "/support/fonts.conf");
    qunsetenv("FONTCONFIG_PATH");
    qunsetenv("LANGUAGE");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
}

} // namespace

int main(int argc, char *argv[])
{
#if defined(KAVLO_ADDRESS_SANITIZER)
    // The sanitized programs the tests start (the application, the probe) are told the same.
    const QByteArray options = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS",
        options.isEmpty() ? QByteArray(KAVLO_TLS_SETTING) : options + ":" KAVLO_TLS_SETTING);
#endif
    QByteArray home = QDir::tempPath().toLocal8Bit() + "/kavlo-test-XXXXXX";
    if (!::mkdtemp(home.data()))
        return 2;
    const QByteArray root(home);
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(QString::fromLocal8Bit(root + "/runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(root + "/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    sealFromTheMachine(root);
    // Offscreen unless a test runs itself again on an X server (KAVLO_TEST_PLATFORM=xcb).
    const QByteArray platform = qgetenv("KAVLO_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QStandardPaths::setTestModeEnabled(true);

    // Every state a test makes hears its features, as in the application.
    AppState::setFeatureMaker(&StateFeatures::attach);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kavlo"));
        // The windows the tests make are wired to each other as the application wires them.
        WidgetHooks::install();
        result = RUN_ALL_TESTS();
        // Work a test left running on the shared pools (a face search after a key press) ends
        // here, before the libraries it uses are torn down at exit; so do the image loader's
        // queued jobs, as the application ends them, while their requesters can still be told.
        ImagePipeline::shared().shutDown();
        const auto waitForPools = [] {
            BackgroundTask::userInitiated().waitForDone();
            BackgroundTask::utility().waitForDone();
            QThreadPool::globalInstance()->waitForDone();
        };
        // Answers those jobs posted to this thread are delivered now: left in the queue, they
        // would be destroyed with the application while it holds the queue's lock, and a job
        // cancelling its requests then would wait on that lock for ever. An answer can start
        // more work (a pass's last chunk saves its cache), which is waited for in turn, so that
        // none runs on among the static destructors at exit.
        for (int round = 0; round < 3; ++round) {
            waitForPools();
            QCoreApplication::sendPostedEvents();
        }
        waitForPools();
    }
    QDir(QString::fromLocal8Bit(root)).removeRecursively();
    return result;
}
