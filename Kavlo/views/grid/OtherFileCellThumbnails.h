#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class FileThumbnails;

// The pictures of the other files' cells: the desktop's thumbnail of each file from the shared
// thumbnail cache, looked up off the main thread, asked of the desktop's thumbnailer when the
// cache has none; without one the cell shows its type's icon. Keeps the answers of the last
// 256 files. Main thread.
class OtherFileCellThumbnails final : public QObject
{
    Q_OBJECT

public:
    explicit OtherFileCellThumbnails(QObject *parent = nullptr);

    // The file's thumbnail for `pixels` on its long side, or a null image while none is known;
    // the first call for a file starts looking for one.
    QImage picture(const QString &path, int pixels);

signals:
    // A file's picture is now known.
    void changed(const QString &path);

private:
    void lookUp(const QString &path, int pixels, bool askDesktop);

    FileThumbnails *m_desktop = nullptr;
    // By path: the thumbnail, null when there is none; absent while unknown.
    QHash<QString, QImage> m_pictures;
    QHash<QString, int> m_pending;
};
