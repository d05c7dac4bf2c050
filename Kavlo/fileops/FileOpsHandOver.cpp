// Handing photos over to the rest of the desktop: the applications that open them, opening them
// in one, showing them in the file manager and copying their names.

#include "fileops/FileOpsState.h"

#include "fileops/FileReveal.h"
#include "marks/FileKinds.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "platform/workspace/DesktopApplications.h"
#include "platform/workspace/ProgramFile.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent>

namespace {

constexpr qsizetype kMaxApplications = 20;

QStringList mainFiles(const PhotoList &photos)
{
    QStringList files;
    files.reserve(photos.size());
    for (const std::shared_ptr<Photo> &photo : photos)
        files.append(photo->url());
    return files;
}

// What opening files with an application came to: the files that are programs (shown instead)
// and the reason it failed, if it did.
struct OpenOutcome
{
    QStringList programs;
    std::optional<QString> error;
};

} // namespace

QStringList FileOpsState::openWithApplications(const PhotoList &photos)
{
    if (photos.isEmpty())
        return {};
    const QString extension = FileKinds::lowerExtension(photos.first()->url());
    QHash<QString, QStringList> cache = openWithCache();
    const auto cached = cache.constFind(extension);
    if (cached != cache.cend())
        return *cached;
    DesktopApplications &applications = DesktopApplications::shared();
    QStringList found
        = applications.applicationsFor(DesktopApplications::mimeTypeOf(photos.first()->url()));
    if (found.size() > kMaxApplications)
        found.resize(kMaxApplications);
    cache.insert(extension, found);
    setOpenWithCache(cache);
    return found;
}

void FileOpsState::openSelection(const PhotoList &photos, const QString &application)
{
    const QStringList files = mainFiles(photos);
    if (files.isEmpty())
        return;
    const std::optional<DesktopEntry> entry = DesktopApplications::shared().entry(application);
    if (!entry) {
        m_state.showToast(QStringLiteral("No se pudo abrir: la aplicación ya no está instalada"));
        return;
    }
    // Reading the files' first bytes and starting the program happen off the main thread: the
    // files may be on a slow disk.
    auto *watcher = new QFutureWatcher<OpenOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, photos] {
        watcher->deleteLater();
        const OpenOutcome outcome = watcher->result();
        if (!outcome.programs.isEmpty()) {
            PhotoList shown;
            for (const std::shared_ptr<Photo> &photo : photos) {
                if (outcome.programs.contains(photo->url()))
                    shown.append(photo);
            }
            revealInFinder(shown);
        }
        if (outcome.error)
            m_state.showToast(QStringLiteral("No se pudo abrir: ") + *outcome.error);
    });
    watcher->setFuture(QtConcurrent::run([entry = *entry, files] {
        OpenOutcome outcome;
        QStringList documents;
        for (const QString &file : files) {
            if (ProgramFile::isProgram(file))
                outcome.programs.append(file);
            else
                documents.append(file);
        }
        if (!documents.isEmpty())
            outcome.error = entry.start(documents);
        return outcome;
    }));
}

void FileOpsState::revealInFinder(const std::optional<PhotoList> &photos)
{
    // Also while an operation runs or a sheet is open.
    const QStringList files = mainFiles(photos ? *photos : m_state.selectedPhotos());
    if (!files.isEmpty())
        FileReveal::show(m_state, files);
}

void FileOpsState::copyNames(const std::optional<PhotoList> &photos)
{
    if (!m_state.canAct())
        return;
    const PhotoList chosen = photos ? *photos : m_state.selectedPhotos();
    if (chosen.isEmpty())
        return;
    QStringList names;
    names.reserve(chosen.size());
    for (const std::shared_ptr<Photo> &photo : chosen) {
        const QString name = QFileInfo(photo->url()).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the last extension goes ("a.b.jpg" is "a.b"); a name whose only dot starts it
        // keeps it.
        names.append(dot > 0 ? name.left(dot) : name);
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->clipboard()->setText(names.join(QLatin1Char('\n')), QClipboard::Clipboard);
    m_state.showToast(chosen.size() == 1
            ? QStringLiteral("Nombre copiado")
            : QString::number(chosen.size()) + QStringLiteral(" nombres copiados al portapapeles"));
}
