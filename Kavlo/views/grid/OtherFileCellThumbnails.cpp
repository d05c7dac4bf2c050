/*
 * Finds thumbnails for files in up to two rounds. picture() starts a lookup in the thumbnail cache
 * on a worker thread; a miss asks the desktop to make one, and its ready signal starts the second
 * and last lookup. Results come back to this object's thread, which alone touches the two tables.
 */
#include "views/grid/OtherFileCellThumbnails.h"

#include "platform/workspace/FileThumbnails.h"

#include <QFutureWatcher>
#include <QMimeDatabase>
#include <QtConcurrent>

namespace {

constexpr int kKept = 256;

} // namespace

OtherFileCellThumbnails::OtherFileCellThumbnails(QObject *parent)
    : QObject(parent)
    , m_desktop(new FileThumbnails(this))
{
    connect(m_desktop, &FileThumbnails::ready, this, [this](const QString &path) {
        // 0 marks a path that is not awaited here; its old picture is dropped and picture() looks
        // again when asked.
        const int pixels = m_pending.value(path, 0);
        m_pictures.remove(path);
        if (pixels > 0)
            lookUp(path, pixels, false);
    });
}

QImage OtherFileCellThumbnails::picture(const QString &path, int pixels)
{
    const auto found = m_pictures.constFind(path);
    if (found != m_pictures.constEnd())
        return *found;
    // A pending path is not looked up twice, however often its cell repaints.
    if (!m_pending.contains(path))
        lookUp(path, pixels, true);
    return {};
}

void OtherFileCellThumbnails::lookUp(const QString &path, int pixels, bool askDesktop)
{
    m_pending.insert(path, pixels);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(
        watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, pixels, askDesktop] {
            watcher->deleteLater();
            const QImage image = watcher->result();
            // At 256 entries the whole table is emptied, and cells still shown look their files up
            // again.
            if (m_pictures.size() >= kKept)
                m_pictures.clear();
            // A null image is stored too, so a file without a thumbnail is not looked up at each
            // repaint.
            m_pictures.insert(path, image);
            if (!image.isNull()) {
                m_pending.remove(path);
                emit changed(path);
            } else if (askDesktop) {
                // The path stays pending, which is how the ready handler knows the size to look
                // up.
                m_desktop->request(path,
                    QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(),
                    pixels);
            } else {
                m_pending.remove(path);
            }
        });
    watcher->setFuture(QtConcurrent::run(&FileThumbnails::cached, path, pixels));
}
