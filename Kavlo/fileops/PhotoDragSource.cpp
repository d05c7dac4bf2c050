/*
 * Offers the files for copying through the replacement starter when one is set, otherwise through
 * a Qt drag, and runs the end callback after either.
 */
#include "fileops/PhotoDragSource.h"

#include "platform/files/FileNames.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

void PhotoDragSource::start(
    QObject *source, const QStringList &files, const QImage &pile, QPoint hotSpot)
{
    // What the system may do with the files: copy them, never move them.
    const Qt::DropActions actions = Qt::CopyAction;
    if (m_starter) {
        m_starter(files, pile, hotSpot, actions);
    } else {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(FileNames::toUrl(file));
        data->setUrls(urls);
        auto *drag = new QDrag(source);
        // The drag takes ownership of the data, which therefore needs no deletion here.
        drag->setMimeData(data);
        if (!pile.isNull()) {
            drag->setPixmap(QPixmap::fromImage(pile));
            drag->setHotSpot(hotSpot);
        }
        // Blocks until the drop or cancellation, so the end callback cannot run early.
        drag->exec(actions, Qt::CopyAction);
        drag->deleteLater();
    }
    if (m_onEnd)
        m_onEnd();
}
