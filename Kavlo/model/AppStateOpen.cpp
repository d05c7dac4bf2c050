// Opening a folder: the route of every way of showing one, and the reset of the per-folder
// state before its load starts.

#include "model/AppState.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState_p.h"
#include "model/FolderScan.h"
#include "model/ScanResult.h"
#include "model/TreeScan.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QPointer>

namespace {

constexpr int kTreeScanLimit = 100000;
constexpr int kRecentFolderLimit = 12;

} // namespace

void AppState::goToFolder(const QString &url, bool includeSubfolders, bool keepSearch)
{
    if (d->progress)
        return;
    Q_EMIT goingToFolder(d->folder, url);
    if (!keepSearch)
        Q_EMIT leavingSearch();
    FolderScanner scanner;
    if (includeSubfolders) {
        scanner = [url](const LoadToken &token, const std::function<void(int)> &progress) {
            return scanTree(url, token, progress, kTreeScanLimit);
        };
    } else {
        scanner = [url](const LoadToken &, const std::function<void(int)> &) {
            return scanFolderWithSubfolderList(url);
        };
    }
    openFolder(url, includeSubfolders ? BrowseMode::tree : BrowseMode::folder, QString(), scanner);
}

void AppState::openFolder(
    const QString &url, BrowseMode browse, const QString &title, const FolderScanner &scanner)
{
    if (d->progress)
        return;
    Q_EMIT leavingFolder();
    flushMarkWrites();
    d->book = std::make_unique<MarksBook>();
    if (d->loadToken)
        d->loadToken->cancel();
    const std::shared_ptr<LoadToken> token = LoadToken::make();
    d->loadToken = token;
    d->markedSinceLoad.clear();

    setFolder(url);
    setBrowseMode(browse);
    setResultsTitle(title);
    setFolderCount(0);
    setScanCount(0);
    setTruncatedScan(false);
    if (browse != BrowseMode::results) {
        d->preferences->setValue(QStringLiteral("lastFolder"), url);
        addRecentFolder(url);
        setResultsPlace(std::nullopt);
    }

    Q_EMIT openingFolder(url);

    setPhotos({});
    setVisible({});
    setSelection({});
    setAnchorIndex(std::nullopt);
    setCurrentIndex(0);
    setMode(ViewMode::grid);
    setFilter(PhotoFilter());
    setZoom(std::nullopt);
    setSubfolders({});
    setOtherFiles({});
    setSelectedFolderCell(std::nullopt);
    setAccessDenied(false);
    setLoading(true);
    setCameraOffsets({});
    // The watching of the folder left stops with the reset.
    Q_EMIT folderReset();

    if (!d->resultsPlace) {
        const QPointer<AppState> state(this);
        QMetaObject::invokeMethod(
            this,
            [state, url] {
                if (state)
                    Q_EMIT state->revealingFolder(url);
            },
            Qt::QueuedConnection);
    }
    // The load is a task of its own; only the token stops it.
    QMetaObject::invokeMethod(
        this, [this, url, browse, scanner, token] { loadFolder(url, browse, scanner, token); },
        Qt::QueuedConnection);
}

void AppState::openFullDiskAccessSettings()
{
    // Linux keeps no list of programs allowed to read every folder: a folder is unreadable by
    // its permissions, and the placeholder for it asks for read permission and has no button.
}

void AppState::addRecentFolder(const QString &url)
{
    // The same folder reached through "." or ".." is one entry.
    const QString path = QDir::cleanPath(url);
    QStringList folders
        = d->preferences->stringList(QStringLiteral("recentFolders")).value_or(QStringList());
    folders.removeAll(path);
    folders.prepend(path);
    while (folders.size() > kRecentFolderLimit)
        folders.removeLast();
    d->preferences->setValue(QStringLiteral("recentFolders"), folders);
    setRecentFolders(folders);
}

void AppState::reportScanCount(int count, const std::shared_ptr<LoadToken> &token)
{
    if (d->loadToken == token && d->scanCount != count)
        setScanCount(count);
}
