// The folder's other files: listing them for the grid, opening them, copying or moving them to
// another folder, renaming them and moving them to the Trash.

#include "fileops/FileOpsState.h"

#include "fileops/FileOpsDialogs.h"
#include "fileops/OtherFiles.h"
#include "model/AppState.h"
#include "model/LoadToken.h"
#include "model/Prefs.h"
#include "naming/FolderNames.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/DesktopApplications.h"
#include "platform/workspace/ProgramFile.h"
#include "platform/workspace/Workspace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <cerrno>

namespace {

// Enough names tried for a file to stop trying in a folder that refuses every one.
constexpr int kMaxNameTries = 10000;

// What a transfer of files came to.
struct TransferOutcome
{
    int done = 0;
    QStringList failures;
};

// The name tried after `name` has been found taken `attempt` times: "informe 2.pdf",
// "informe 3.pdf"; "Léame 2" for a name without extension.
QString numberedName(const QString &name, int attempt)
{
    if (attempt == 0)
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString number = QString::number(attempt + 1);
    if (suffix.isEmpty() || info.completeBaseName().isEmpty())
        return name + QLatin1Char(' ') + number;
    return info.completeBaseName() + QLatin1Char(' ') + number + QLatin1Char('.') + suffix;
}

// Copies or moves each file into the folder under the first name free in any letter case,
// never replacing a file that appears meanwhile; files already in that folder are skipped. The
// temporary files that copies cut short left in the folder go first.
TransferOutcome transferInto(const QStringList &files, const QString &destination, bool move)
{
    TransferOutcome outcome;
    const QString folder = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    AtomicFile::removeStaleTemporaries(folder);
    FolderNames taken;
    for (const QString &file : files) {
        const QFileInfo source(file);
        if (QDir::cleanPath(source.absolutePath()) == folder)
            continue;
        AtomicFile::Result result;
        for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
            const QString name = numberedName(source.fileName(), attempt);
            if (taken.contains(folder, name))
                continue;
            const QString target = folder + QLatin1Char('/') + name;
            result = move ? AtomicFile::moveNoReplace(file, target)
                          : AtomicFile::copyNoReplace(file, target);
            if (result || result.error != EEXIST) {
                if (result)
                    taken.add(folder, name);
                break;
            }
        }
        if (result)
            ++outcome.done;
        else
            outcome.failures.append(source.fileName() + QStringLiteral(": ") + result.message);
    }
    return outcome;
}

// The typed name as a file name: blanks and tabs trimmed at both ends, "/" and ":" made "-".
QString cleanedName(const QString &typed)
{
    qsizetype begin = 0;
    qsizetype end = typed.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(typed.at(begin)))
        ++begin;
    while (end > begin && blank(typed.at(end - 1)))
        --end;
    QString name = typed.mid(begin, end - begin);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

// What a rename came to: done, refused because the name is taken, or failed with a reason.
struct RenameOutcome
{
    bool taken = false;
    std::optional<QString> error;
};

} // namespace

void FileOpsState::loadOtherFiles()
{
    if (m_state.browseMode() != BrowseMode::folder || !m_state.folder()
        || !m_state.preferences().boolValue(QStringLiteral("gridOtherFiles")).value_or(false)) {
        if (!m_state.otherFiles().isEmpty())
            m_state.setOtherFiles({});
        return;
    }
    // Listings are not cancelled: each applies its result only while the folder load it
    // started under is still the current one.
    const std::shared_ptr<LoadToken> token = m_state.app().loadToken();
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        if (m_state.app().loadToken() == token)
            m_state.setOtherFiles(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&OtherFiles::list, *m_state.folder()));
}

void FileOpsState::openOtherFile(const QString &url)
{
    // What opening came to: refused as a program, started by the default application, or
    // left to the desktop (no default application known, or it failed to start).
    enum class Opened { program, started, desktop };
    auto *watcher = new QFutureWatcher<Opened>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        switch (watcher->result()) {
        case Opened::program: {
            const QString name = QFileInfo(url).fileName();
            m_state.showToast(
                QStringLiteral("«%1» es un programa: por seguridad, Kavlo no lo abre. "
                               "Está seleccionado en el gestor de archivos.")
                    .arg(name));
            // A reveal that fails replaces the toast, at once or when the bus answers.
            Workspace::shared().revealFiles({ url },
                [state = QPointer<AppState>(&m_state.app()), name](Workspace::Reveal route) {
                    if (route == Workspace::Reveal::failed && state)
                        state->showToast(
                            QStringLiteral("«%1» es un programa: por seguridad, Kavlo no lo abre, "
                                           "y no se encuentra ningún gestor de archivos para "
                                           "mostrarlo.")
                                .arg(name));
                });
            break;
        }
        case Opened::desktop:
            // Only a GUI application has the desktop's services (not the command-line tools).
            if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
                QDesktopServices::openUrl(FileNames::toUrl(url));
            break;
        case Opened::started:
            break;
        }
    });
    // Reading the file's first bytes and starting the application happen off the main thread:
    // the file may be on a slow disk.
    watcher->setFuture(QtConcurrent::run([url] {
        if (ProgramFile::isProgram(url))
            return Opened::program;
        DesktopApplications &applications = DesktopApplications::shared();
        const std::optional<QString> application
            = applications.defaultApplicationFor(DesktopApplications::mimeTypeOf(url));
        const std::optional<DesktopEntry> entry
            = application ? applications.entry(*application) : std::nullopt;
        if (entry && !entry->start({ url }))
            return Opened::started;
        return Opened::desktop;
    }));
}

void FileOpsState::transferOtherFile(const QString &url, bool move)
{
    const QString name = QFileInfo(url).fileName();
    FileOpsDialogs::FolderPanel panel;
    panel.prompt = move ? QStringLiteral("Mover aquí") : QStringLiteral("Copiar aquí");
    panel.message = (move ? QStringLiteral("Mover") : QStringLiteral("Copiar"))
        + QStringLiteral(" «") + name + QStringLiteral("» a…");
    const QPointer<AppState> self(&m_state.app());
    FileOpsDialogs::chooseFolder(panel, [self, url, move](const std::optional<QString> &folder) {
        if (self && folder && !folder->isEmpty())
            self->fileOps().transferFiles({ url }, *folder, move);
    });
}

void FileOpsState::transferFiles(const QStringList &urls, const QString &destination, bool move)
{
    auto *watcher = new QFutureWatcher<TransferOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, destination, move] {
        watcher->deleteLater();
        const TransferOutcome outcome = watcher->result();
        loadOtherFiles();
        if (!outcome.failures.isEmpty()) {
            m_state.showToast(QStringLiteral("No se pudo ")
                + (move ? QStringLiteral("mover") : QStringLiteral("copiar")) + QStringLiteral(": ")
                + outcome.failures.first());
        } else if (outcome.done > 0) {
            const bool several = outcome.done > 1;
            m_state.showToast((several ? QString::number(outcome.done) + QStringLiteral(" archivos")
                                       : QStringLiteral("1 archivo"))
                    + (move ? QStringLiteral(" movido") : QStringLiteral(" copiado"))
                    + (several ? QStringLiteral("s") : QString()) + QStringLiteral(" a «")
                    + Workspace::displayName(destination) + QStringLiteral("»"),
                { destination });
        }
    });
    watcher->setFuture(QtConcurrent::run(&transferInto, urls, destination, move));
}

void FileOpsState::renameOtherFile(const QString &url, const QString &typed)
{
    const QFileInfo file(url);
    const QString name = cleanedName(typed);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name == file.fileName())
        return;
    const QString folder = file.absolutePath();
    const QString target = folder + QLatin1Char('/') + name;
    auto *watcher = new QFutureWatcher<RenameOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url, target] {
        watcher->deleteLater();
        const RenameOutcome outcome = watcher->result();
        if (outcome.taken) {
            m_state.showToast(QStringLiteral("Ya hay un archivo con ese nombre"));
            return;
        }
        if (outcome.error)
            m_state.showToast(QStringLiteral("No se pudo renombrar: ") + *outcome.error);
        else if (m_state.selectedFolderCell() == url)
            m_state.setSelectedFolderCell(target);
        loadOtherFiles();
    });
    watcher->setFuture(QtConcurrent::run([url, folder, name, target] {
        RenameOutcome outcome;
        // The name is taken by any entry spelled like it in another letter case, except the
        // file itself when only the case of its name changes.
        FolderNames names;
        const QString own = QFileInfo(url).fileName();
        for (const QString &entry : names.entries(folder, name)) {
            if (entry != own)
                outcome.taken = true;
        }
        if (outcome.taken)
            return outcome;
        const AtomicFile::Result result = AtomicFile::renameNoReplace(url, target);
        if (!result && result.error == EEXIST)
            outcome.taken = true;
        else if (!result)
            outcome.error = result.message;
        return outcome;
    }));
}

void FileOpsState::trashOtherFile(const QString &url)
{
    const QPointer<AppState> self(&m_state.app());
    const auto trash = [self, url] {
        if (!self)
            return;
        auto *watcher = new QFutureWatcher<std::optional<QString>>(self);
        QObject::connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher, url] {
            watcher->deleteLater();
            if (const std::optional<QString> error = watcher->result())
                self->showToast(QStringLiteral("No se pudo mover a la Papelera: ") + *error);
            if (self->selectedFolderCell() == url)
                self->setSelectedFolderCell(std::nullopt);
            self->fileOps().loadOtherFiles();
        });
        watcher->setFuture(QtConcurrent::run(&Workspace::moveToTrash, url));
    };
    if (!Prefs::confirmTrash(m_state.preferences())) {
        trash();
        return;
    }
    FileOpsDialogs::ask({ QStringLiteral("¿Mover «") + QFileInfo(url).fileName()
                                + QStringLiteral("» a la Papelera?"),
                            QStringLiteral("Puedes recuperarlo desde la Papelera."),
                            { QStringLiteral("Mover a la Papelera"), QStringLiteral("Cancelar") } },
        [trash](int button) {
            if (button == 0)
                trash();
        });
}
