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

namespace {

// Two sessions at a time, however the tests are started: each runs the whole application and
// waits on what it draws, and more of them, some keeping the processors busy on purpose (slow
// decodes), would starve each other's video. CTest runs no more than two at once (two locks,
// cmake/KavloTestSuites.cmake), so there a free slot is always found at once.
class SessionSlot
{
public:
    static constexpr int kSlots = 2;

    SessionSlot()
    {
        int files[kSlots];
        for (int i = 0; i < kSlots; ++i) {
            const QByteArray path = QFile::encodeName(
                QDir::tempPath() + QStringLiteral("/kavlo-test-sessions-%1.lock").arg(i));
            files[i] = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        }
        for (int i = 0; i < kSlots && m_index < 0; ++i) {
            if (files[i] >= 0 && ::flock(files[i], LOCK_EX | LOCK_NB) == 0)
                m_index = i;
        }
        if (m_index < 0) {
            m_index = int(::getpid() % kSlots);
            if (files[m_index] >= 0)
                ::flock(files[m_index], LOCK_EX);
        }
        for (int i = 0; i < kSlots; ++i) {
            if (i == m_index)
                m_file = files[i];
            else if (files[i] >= 0)
                ::close(files[i]);
        }
    }
    ~SessionSlot()
    {
        if (m_file >= 0)
            ::close(m_file);
    }
    SessionSlot(const SessionSlot &) = delete;
    SessionSlot &operator=(const SessionSlot &) = delete;

    // The first X display number the slot's sessions look for a free one from: the two slots
    // search apart, so that two servers starting at once never take the same number.
    int firstDisplay() const { return 100 + 100 * m_index; }

private:
    int m_index = -1;
    int m_file = -1;
};

} // namespace

AppSession::AppSession()
{
    for (const char *sub : { "config", "data", "cache", "runtime" })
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
    const SessionSlot slot;
    QStringList all { QStringLiteral("--wait"), QStringLiteral("xvfb-run"), QStringLiteral("-a"),
        QStringLiteral("-n"), QString::number(slot.firstDisplay()), QStringLiteral("-s"),
        QStringLiteral("-screen 0 1600x1000x24"), QStringLiteral(KAVLO_TESTS_DIR "/") + script,
        QStringLiteral(KAVLO_BINARY_PATH) };
    all << arguments;
    return runTool(QStringLiteral("setsid"), all, {}, m_environment, timeoutMs);
}

bool writeColourPhotos(const QString &dir, QSize size)
{
    const std::pair<const char *, QColor> photos[] = {
        { "IMG_1.jpg", QColor(0, 160, 0) },
        { "IMG_2.jpg", QColor(255, 0, 255) },
        { "IMG_3.jpg", QColor(32, 64, 192) },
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
    const ExtendedAttributes::Value attribute
        = ExtendedAttributes::get(path, QStringLiteral("com.morvek.kavlo.marks"));
    if (!attribute.isOk())
        return std::nullopt;
    return Marks::decode(attribute.data);
}
