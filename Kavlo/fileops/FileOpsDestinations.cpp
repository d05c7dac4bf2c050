// The destinations of copy and move: the recent ones, the folder panel and a new subfolder of
// the open folder.

#include "fileops/FileOpsState.h"

#include "fileops/FileOpKind.h"
#include "fileops/FileOpsDialogs.h"
#include "model/AppState.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderDialogs.h"
#include "navigation/FolderPath.h"
#include "navigation/LiveFolder.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr qsizetype kMaxRecentDestinations = 8;
// The name field of the new-subfolder question is narrower than that of the sidebar's folder
// questions.
constexpr int kNewSubfolderFieldWidth = 280;

} // namespace

void FileOpsState::loadRecentDestinations()
{
    setRecentDestinations(m_state.preferences()
                              .stringList(QStringLiteral("recentDestinations"))
                              .value_or(QStringList()));
    // Whether they are folders is found out off the main thread: asking now lets the folder
    // panel and the menus offer them the first time they are shown.
    existingRecentDestinations();
}

void FileOpsState::rememberDestination(const QString &folder)
{
    const QString path = FolderPath::standardized(folder);
    QStringList destinations { path };
    for (const QString &known : recentDestinations()) {
        if (FolderPath::standardized(known) != path)
            destinations.append(known);
    }
    if (destinations.size() > kMaxRecentDestinations)
        destinations.resize(kMaxRecentDestinations);
    setRecentDestinations(destinations);
    m_state.preferences().setValue(QStringLiteral("recentDestinations"), destinations);
    existingRecentDestinations();
}

void FileOpsState::chooseTransferDestination(
    FileOpKind kind, const std::optional<AppState::PhotoList> &photos)
{
    if (!m_state.canAct())
        return;
    const AppState::PhotoList targets = photos ? *photos : m_state.selectedPhotos();
    if (targets.isEmpty())
        return;
    const bool move = kind == FileOpKind::move;
    FileOpsDialogs::FolderPanel panel;
    panel.prompt = move ? QStringLiteral("Mover aquí") : QStringLiteral("Copiar aquí");
    panel.message = (move ? QStringLiteral("Mover ") : QStringLiteral("Copiar "))
        + imagesCountText(targets.size()) + QStringLiteral(" a…");
    panel.startFolder = existingRecentDestinations().value(0);
    const QPointer<AppState> self(&m_state.app());
    FileOpsDialogs::chooseFolder(
        panel, [self, kind, targets](const std::optional<QString> &folder) {
            if (self && folder)
                self->fileOps().transferPhotos(kind, targets, *folder);
        });
}

void FileOpsState::transferToNewSubfolder(
    FileOpKind kind, const std::optional<AppState::PhotoList> &photos)
{
    if (!m_state.canAct() || !m_state.folder())
        return;
    const AppState::PhotoList targets = photos ? *photos : m_state.selectedPhotos();
    if (targets.isEmpty())
        return;
    const bool move = kind == FileOpKind::move;
    const QString open = *m_state.folder();
    const QString informative = QStringLiteral("Se creará dentro de «")
        + Workspace::displayName(open) + QStringLiteral("» y se ")
        + (move ? QStringLiteral("moverán ") : QStringLiteral("copiarán "))
        + imagesCountText(targets.size()) + QStringLiteral(".");
    const QPointer<AppState> self(&m_state.app());
    askForFolderName(
        QStringLiteral("Nueva subcarpeta"), informative, QStringLiteral("Selección"),
        move ? QStringLiteral("Crear y mover") : QStringLiteral("Crear y copiar"),
        [self, kind, targets, open](const std::optional<QString> &name) {
            if (!self || !name || isDotName(*name))
                return;
            const QString made = open + QLatin1Char('/') + *name;
            // A folder that is there already takes the photos. Only the subfolder itself is
            // made: an open folder that has gone (its disk taken away) is not made again,
            // which would put the new folder where the disk was mounted.
            const QByteArray path = FileNames::encode(made);
            const int error = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
            if (error != 0 && !(error == EEXIST && FileNames::isFolder(made))) {
                self->showToast(
                    QStringLiteral("No se pudo crear la carpeta: ") + systemErrorText(error));
                return;
            }
            self->liveFolder().noteWrittenFiles({ open });
            self->fileOps().transferPhotos(kind, targets, made);
        },
        kNewSubfolderFieldWidth);
}
