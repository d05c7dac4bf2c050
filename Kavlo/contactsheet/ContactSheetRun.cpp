/*
 * Takes a contact sheet from the chosen photos to a finished PDF. start() closes the window's
 * sheet, saves the options, builds the items and sets the progress on the main thread, then hands
 * the writing to a worker. Progress reports come back as queued calls, and the watcher's finished
 * handler clears the progress, shows a toast and may go on to openFinished(). The progress entry
 * doubles as the lock: while it is set, canStart() refuses another run.
 */
#include "contactsheet/ContactSheetRun.h"

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactPdf.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

ContactSheetRun::PhotoList ContactSheetRun::photos(const CoreState &state, bool onlySelection)
{
    if (onlySelection && state.selection().size() >= 2)
        return state.selectedPhotos();
    return state.visible();
}

QString ContactSheetRun::proposedFileName(const ContactOptions &options)
{
    QString name = options.title.isEmpty() ? QStringLiteral("Hoja de contactos") : options.title;
    // A slash would be read as a folder separator, so the title "Boda 12/10" is proposed as "Boda
    // 12-10.pdf".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QStringLiteral(".pdf");
}

bool ContactSheetRun::canStart(const CoreState &state, const PhotoList &photos)
{
    return !photos.isEmpty() && !state.progress();
}

QString ContactSheetRun::failureMessage()
{
    return QStringLiteral("No se pudo crear el PDF");
}

QString ContactSheetRun::openFailureMessage(Workspace::Open outcome)
{
    switch (outcome) {
    case Workspace::Open::opened:
        return {};
    case Workspace::Open::noApplication:
        return QStringLiteral("No se ha encontrado ningún programa para abrir el PDF");
    case Workspace::Open::failed:
        return QStringLiteral("No se pudo abrir el PDF");
    }
    return {};
}

namespace {

// Opens the finished PDF off the main thread (reading the desktop's applications may take a
// moment); a failure replaces the toast with one that says so and still offers the PDF. `done`
// runs on the main thread after that, unless the state is gone.
void openFinished(CoreState &state, const QString &path, const ContactSheetRun::Opener &opener,
    const std::function<void()> &done)
{
    // As a child of the state the watcher dies with it, so the handler cannot run on a destroyed
    // state, even if the opener is still busy on its worker.
    auto *watcher = new QFutureWatcher<Workspace::Open>(&state);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &state, [&state, watcher, path, done] {
        watcher->deleteLater();
        const QString message = ContactSheetRun::openFailureMessage(watcher->result());
        if (!message.isEmpty())
            state.showToast(message, { path });
        done();
    });
    watcher->setFuture(QtConcurrent::run(
        [opener, path] { return opener ? opener(path) : Workspace::openFile(path); }));
}

} // namespace

bool ContactSheetRun::start(CoreState &state, const PhotoList &photos,
    const ContactOptions &options, const QString &path, Opener opener,
    std::function<void(const ContactPdfResult &result)> finished)
{
    if (!canStart(state, photos))
        return false;
    state.setActiveSheet(std::nullopt);
    options.save(state.preferences());
    // Made before the worker starts, which gets copies of the items and options and no reference
    // to the state.
    const QList<ContactItem> items = ContactItem::makeAll(photos, options);
    state.setProgress(OpProgress { QStringLiteral("Hoja de contactos"), 0, items.size() });

    QPointer<CoreState> weak(&state);
    auto report = [weak](int handled) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, handled] {
                // A queued report can arrive after the finished handler has cleared the progress,
                // or after the state is gone; both are dropped. The test belongs inside the queued
                // call, on the main thread, not in the worker that sends the report.
                if (!weak || !weak->progress())
                    return;
                weak->modifyProgress([handled](std::optional<OpProgress> &progress) {
                    if (progress)
                        progress->done = handled;
                });
            },
            Qt::QueuedConnection);
    };
    auto *watcher = new QFutureWatcher<ContactPdfResult>(&state);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &state,
        [&state, watcher, path, options, opener, finished] {
            watcher->deleteLater();
            const ContactPdfResult result = watcher->result();
            const bool ok = result.ok;
            // Cleared before the toast and the callback, so that a `finished` which starts another
            // sheet is not refused by canStart().
            state.setProgress(std::nullopt);
            auto end = [finished, result] {
                if (finished)
                    finished(result);
            };
            if (!ok) {
                state.showToast(failureMessage());
            } else {
                state.showToast(
                    QStringLiteral("Hoja de contactos guardada: ") + QFileInfo(path).fileName(),
                    { path });
                if (options.openWhenDone) {
                    // From here openFinished() is the one to call `end`; without the return it
                    // would run twice.
                    openFinished(state, path, opener, end);
                    return;
                }
            }
            end();
        });
    watcher->setFuture(QtConcurrent::run([items, options, path, report] {
        return ContactPdf::write(items, options, path, report);
    }));
    return true;
}
