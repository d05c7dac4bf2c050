/*
 * Builds the list of mounted user volumes, filters the camera cards out of it and finds the name
 * to show for a path. The overloads without a volume list take a new snapshot on each call and
 * pass it to the ones that work on a given list, so a caller with several lookups can fetch the
 * list once and reuse it.
 */
#include "ingest/CardVolumes.h"

#include "ingest/VolumeHasDCIM.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFile>

namespace {

// A file that can't be opened gives the same empty result as an empty one.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Kernel tables report size 0 and are produced as they are read: read to the end.
    return file.readAll();
}

} // namespace

QList<Volume> cardVolumes(const QList<Volume> &volumes)
{
    QList<Volume> cards;
    for (const Volume &volume : volumes) {
        if (volume.rootFileSystem.value_or(false))
            continue;
        if (volumeHasDCIM(volume.mountPoint))
            cards.append(volume);
    }
    return cards;
}

QList<Volume> currentUserVolumes()
{
    const VolumeMonitor::Sources sources;
    QList<Volume> volumes = VolumeMonitor::userVolumes(readWhole(sources.mountInfo),
        readWhole(sources.fstab), readWhole(sources.utab), QDir::cleanPath(QDir::homePath()));
    // Without an answer from UDisks the volumes stay as the mount table gave them.
    if (const std::optional<QList<UDisks::Disk>> disks = UDisks::fetch())
        VolumeMonitor::applyDisks(volumes, *disks);
    return volumes;
}

QStringList mountedCardVolumes()
{
    const QList<Volume> cards = cardVolumes(currentUserVolumes());
    QStringList roots;
    for (const Volume &volume : cards)
        roots.append(volume.mountPoint);
    return roots;
}

QString volumeDisplayName(const QString &root, const QList<Volume> &volumes)
{
    const QString clean = QDir::cleanPath(root);
    for (const Volume &volume : volumes) {
        if (volume.mountPoint == clean && !volume.name.isEmpty())
            return volume.name;
    }
    // The root is returned whole because the text after its last slash is empty; "/media/EOS/" is
    // cleaned to "/media/EOS" and gives "EOS".
    return clean == QLatin1String("/") ? clean : clean.section(QLatin1Char('/'), -1);
}

QString volumeDisplayName(const QString &root)
{
    return volumeDisplayName(root, currentUserVolumes());
}

QString volumeNameHolding(const QString &path, const QList<Volume> &volumes)
{
    const QString clean = QDir::cleanPath(path);
    const Volume *holder = nullptr;
    for (const Volume &volume : volumes) {
        const QString point = QDir::cleanPath(volume.mountPoint);
        // The added slash keeps "/media/card" from holding "/media/card2/a.jpg". The root needs
        // its own test, since adding a slash to it would give "//".
        const bool holds = point == clean || point == QLatin1String("/")
            || clean.startsWith(point + QLatin1Char('/'));
        if (holds && (!holder || point.size() > QDir::cleanPath(holder->mountPoint).size()))
            holder = &volume;
    }
    return holder ? volumeDisplayName(holder->mountPoint, volumes)
                  : volumeDisplayName(clean, QList<Volume>());
}

QString volumeNameHolding(const QString &path)
{
    return volumeNameHolding(path, currentUserVolumes());
}
