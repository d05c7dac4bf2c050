#include "platform/volumes/VolumeMonitor.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QList<VolumeMonitor::Mount> readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The table is produced by the kernel as it is read; readAll() reads it to its end.
    return VolumeMonitor::parseMountInfo(file.readAll());
}

} // namespace

struct VolumeMonitor::Private
{
    QString path;
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QStringList volumes;
};

VolumeMonitor::VolumeMonitor(QObject *parent, const QString &mountInfo)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->path = mountInfo;
    for (const Mount &mount : readTable(d->path)) {
        if (isUserVolume(mount.mountPoint) && !d->volumes.contains(mount.mountPoint))
            d->volumes.append(mount.mountPoint);
    }
    // The kernel marks the table as changed with an exceptional condition on the open file.
    d->fd = ::open(QFile::encodeName(d->path).constData(), O_RDONLY | O_CLOEXEC);
    if (d->fd >= 0) {
        d->notifier = new QSocketNotifier(d->fd, QSocketNotifier::Exception, this);
        connect(d->notifier, &QSocketNotifier::activated, this, [this] {
            // Reading the file to its end re-arms the notification.
            ::lseek(d->fd, 0, SEEK_SET);
            char buffer[4096];
            while (::read(d->fd, buffer, sizeof buffer) > 0) {
            }
            refresh();
        });
    }
}

VolumeMonitor::~VolumeMonitor()
{
    delete d->notifier;
    if (d->fd >= 0)
        ::close(d->fd);
}

QStringList VolumeMonitor::volumes() const
{
    QStringList sorted = d->volumes;
    if (sorted.removeAll(QStringLiteral("/")) > 0)
        sorted.prepend(QStringLiteral("/"));
    return sorted;
}

void VolumeMonitor::refresh()
{
    QStringList now;
    for (const Mount &mount : readTable(d->path)) {
        if (isUserVolume(mount.mountPoint) && !now.contains(mount.mountPoint))
            now.append(mount.mountPoint);
    }
    const QStringList before = d->volumes;
    d->volumes = now;
    for (const QString &gone : before) {
        if (!now.contains(gone))
            Q_EMIT volumeUnmounted(gone);
    }
    for (const QString &added : now) {
        if (!before.contains(added))
            Q_EMIT volumeMounted(added);
    }
}

QList<VolumeMonitor::Mount> VolumeMonitor::parseMountInfo(const QByteArray &text)
{
    QList<Mount> mounts;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source options
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 10)
            continue;
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        mounts.append(Mount{unescape(fields.at(4)), unescape(fields.at(dash + 1)),
                            unescape(fields.at(dash + 2))});
    }
    return mounts;
}

bool VolumeMonitor::isUserVolume(const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return true;
    for (const char *root : {"/media/", "/run/media/", "/mnt/"}) {
        const QLatin1String prefix(root);
        if (mountPoint.startsWith(prefix) && mountPoint.size() > prefix.size())
            return true;
    }
    return false;
}
