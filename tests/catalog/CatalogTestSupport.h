#pragma once

// A machine of the tests' own for the catalogue: a card folder that the volume sources report as
// a mounted volume (its UUID and label from a stand-in for UDisks), which can be unmounted by
// pointing the sources at a mount table without it.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "catalog/CatalogRecords.h"
#include "platform/volumes/UDisks.h"

#include <QFile>
#include <QTextDocument>

namespace CatalogTest {

// How long a test waits for a search, a reload or a run to end.
inline constexpr int kWaitMs = 30000;

// The catalogue of no volume, as a test that reads the whole catalogue starts from: the tests of
// a suite share one process, and so one catalogue folder.
inline void clearCatalogue()
{
    for (const QString &uuid : Catalog::catalogVolumeIDs())
        Catalog::deleteCatalog(uuid);
}

// Writes a volume's catalogue file as a run leaves it, for a disk the test does not mount.
inline bool writeVolumeFile(const CatalogVolume &volume)
{
    const std::optional<QByteArray> encoded = volume.encoded();
    QFile file(Catalog::volumeFilePath(volume.uuid));
    return encoded && file.open(QIODevice::WriteOnly) && file.write(*encoded) == encoded->size();
}

// A tooltip as the user reads it: rich text rendered to its words, plain text as it stands.
inline QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

struct Machine
{
    TempDir dir;
    QString card;
    QString uuid;
    QString label;

    explicit Machine(const QString &cardUUID = QStringLiteral("4A21-0C7E"),
        const QString &cardLabel = QStringLiteral("EOS_DIGITAL"))
        : card(dir.mkdir(QStringLiteral("media/CARD")))
        , uuid(cardUUID)
        , label(cardLabel)
    {
        dir.mkdir(QStringLiteral("by-uuid"));
        mount();
    }

    ~Machine() { Catalog::setVolumeSources({}); }

    VolumeIdentities::Sources sources(bool mounted) const
    {
        QByteArray table = "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n";
        if (mounted)
            table += "41 20 0:41 / " + QFile::encodeName(card) + " rw - vfat /dev/sdb1 rw\n";
        VolumeIdentities::Sources made;
        made.mountInfo = dir.write(
            mounted ? QStringLiteral("mountinfo") : QStringLiteral("mountinfo-bare"), table);
        made.byUUID = dir.filePath(QStringLiteral("by-uuid"));
        UDisks::Disk disk;
        disk.mountPoints = { QFile::encodeName(card) };
        disk.uuid = uuid;
        disk.label = label;
        disk.deviceNumber = 0xffffffff;
        made.disks = [disk]() -> std::optional<QList<UDisks::Disk>> {
            return QList<UDisks::Disk> { disk };
        };
        return made;
    }

    void mount() const { Catalog::setVolumeSources(sources(true)); }
    void unmount() const { Catalog::setVolumeSources(sources(false)); }

    // A JPEG of one colour at `relative` below the card.
    QString photo(const QString &relative, const QColor &fill = QColor(0x40, 0x60, 0x80)) const
    {
        FixtureMaker::JpegOptions options;
        options.size = QSize(400, 300);
        options.fill = fill;
        const QString path = card + QLatin1Char('/') + relative;
        dir.mkdir(QFileInfo(QStringLiteral("media/CARD/") + relative).path());
        FixtureMaker::writeJpeg(path, options);
        return path;
    }
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace CatalogTest
