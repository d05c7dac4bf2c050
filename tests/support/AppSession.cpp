#include "support/AppSession.h"

#include "platform/xattr/ExtendedAttributes.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(KAVLO_ADDRESS_SANITIZER)
// The test binaries' own list of leaks inside system libraries (support/TestMain.cpp).
extern "C" const char *__lsan_default_suppressions();
#endif

AppSession::AppSession()
{
    for (const char *sub : {"config", "data", "cache", "runtime"})
        m_home.mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment = {
        QStringLiteral("XDG_CONFIG_HOME=") + m_home.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + m_home.filePath(QStringLiteral("data")),
        QStringLiteral("XDG_CACHE_HOME=") + m_home.filePath(QStringLiteral("cache")),
        QStringLiteral("XDG_RUNTIME_DIR=") + m_home.filePath(QStringLiteral("runtime")),
        QStringLiteral("QT_QPA_PLATFORM=xcb"),
    };
#if defined(KAVLO_ADDRESS_SANITIZER)
    // The application built with the sanitizers ignores the same leaks as the tests.
    m_environment << QStringLiteral("LSAN_OPTIONS=suppressions=")
                         + m_home.write(QStringLiteral("lsan.supp"), __lsan_default_suppressions());
#endif
}

bool AppSession::toolsPresent()
{
    return hasTool(QStringLiteral("xvfb-run")) && hasTool(QStringLiteral("xdotool"))
           && hasTool(QStringLiteral("jq")) && hasTool(QStringLiteral("setsid"));
}

bool AppSession::screenToolsPresent()
{
    return toolsPresent() && hasTool(QStringLiteral("import")) && hasTool(QStringLiteral("convert"))
           && QFile::exists(QStringLiteral("/usr/bin/python3"));
}

QString AppSession::preferencesFile() const
{
    return m_home.filePath(QStringLiteral("config/kavlo/preferences.json"));
}

ToolResult AppSession::run(const QString &script, const QStringList &arguments, int timeoutMs) const
{
    // The session is a process session of its own, which the kernel's autogroup scheduling makes
    // a scheduling group of its own: the application's background threads, which run at a lower
    // priority, then yield to its own work and not to every test running beside it (a sanitized
    // test on each processor kept a quit waiting on them for over half a minute).
    QStringList all{QStringLiteral("--wait"), QStringLiteral("xvfb-run"),
                    QStringLiteral("-a"), QStringLiteral("-s"),
                    QStringLiteral("-screen 0 1600x1000x24"),
                    QStringLiteral(KAVLO_TESTS_DIR "/") + script,
                    QStringLiteral(KAVLO_BINARY_PATH)};
    all << arguments;
    // One session at a time: each runs the whole application and waits on what it draws, and one
    // that keeps the processors busy on purpose (slow decodes) would starve another's video.
    const QByteArray lockPath = QFile::encodeName(QDir::tempPath() + "/kavlo-test-sessions.lock");
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    const ToolResult result = runTool(QStringLiteral("setsid"), all, {}, m_environment, timeoutMs);
    if (lock >= 0)
        ::close(lock);
    return result;
}

bool writeColourPhotos(const QString &dir, QSize size)
{
    const std::pair<const char *, QColor> photos[] = {
        {"IMG_1.jpg", QColor(0, 160, 0)},
        {"IMG_2.jpg", QColor(255, 0, 255)},
        {"IMG_3.jpg", QColor(32, 64, 192)},
    };
    for (const auto &[name, colour] : photos) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        if (!image.save(dir + QLatin1Char('/') + QLatin1String(name), "JPEG", 95))
            return false;
    }
    return true;
}

QHash<QString, QString> sessionValues(const QByteArray &output)
{
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

std::optional<Marks> attributeMarks(const QString &path)
{
    const ExtendedAttributes::Value attribute =
        ExtendedAttributes::get(path, QStringLiteral("com.morvek.kavlo.marks"));
    if (!attribute.isOk())
        return std::nullopt;
    return Marks::decode(attribute.data);
}
