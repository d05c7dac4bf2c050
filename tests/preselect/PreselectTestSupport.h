#pragma once

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"
#include "views/common/HelpButton.h"

#include <QDateTime>
#include <QEventLoop>
#include <QLayout>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <optional>

// Photos that exist only in memory (or on small files), and a state that shows them, for the
// preselection and taste tests.
namespace PreselectTest {

// A moment `seconds` after a fixed start (millisecond precision).
inline QDateTime at(double seconds)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    return start.addMSecs(qint64(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)));
}

// A photo of `path` (a bare name lands in /fotos) taken at `date` (none: undated) by a
// camera with the serial `serial` (none: no camera at all).
inline std::shared_ptr<Photo> shot(const QString &path, std::optional<QDateTime> date,
    std::optional<QString> serial = QStringLiteral("1"))
{
    ScannedItem item;
    item.url = path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/fotos/") + path;
    item.previewURL = item.url;
    item.files = { item.url };
    std::shared_ptr<Photo> photo = Photo::make(item);
    PhotoMeta meta;
    meta.date = date;
    if (serial) {
        meta.make = QStringLiteral("Canon");
        meta.model = QStringLiteral("EOS R5");
        meta.serial = serial;
    }
    photo->applyMeta(meta, 0);
    return photo;
}

inline QStringList namesOf(const AppState::PhotoList &photos)
{
    QStringList names;
    for (const std::shared_ptr<Photo> &photo : photos)
        names.append(photo->name());
    return names;
}

// A state on a private preference file showing `photos` unfiltered.
struct StateFixture
{
    TempDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("settings.json")) };
    AppState state { preferences };

    void show(const AppState::PhotoList &photos)
    {
        state.setPhotos(photos);
        state.setVisible(photos);
    }
};

// Runs the event loop until `start` has called the completion it was handed, or a minute has
// passed (a hang, reported as false).
template<typename Start> bool runUntilDone(Start start)
{
    QEventLoop loop;
    bool done = false;
    start([&] {
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done;
}

// The offset of a window's help button from the middle of its header row, once the header is
// laid out; 0 for a button centred beside the titles, -1 without a button or a laid-out header.
inline int helpButtonOffCentre(const QWidget &sheet)
{
    auto *help = sheet.findChild<HelpButton *>();
    if (!help)
        return -1;
    QWidget *header = help->parentWidget();
    // A header never laid out is not a centred one.
    if (!QTest::qWaitFor([&] { return header->height() > help->height() + 20; }))
        return -1;
    header->layout()->activate();
    return std::abs(help->geometry().center().y() - header->rect().center().y());
}

} // namespace PreselectTest
