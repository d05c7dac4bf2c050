// The disk catalogue's runs and search as the state starts them: one run at a time, its
// progress carried to the main thread while it is the current one, its end told in a toast; the
// update of a catalogued volume when it is mounted; the catalogue sheet; and the advanced search
// over the catalogue, shown as search results.

#include "model/AppState.h"

#include "catalog/CatalogControl.h"
#include "catalog/CatalogState.h"

#include "catalog/CatalogRecords.h"
#include "catalog/CatalogRun.h"
#include "catalog/CatalogSearch.h"
#include "model/BackgroundTask.h"
#include "model/CatalogProgress.h"
#include "model/GroupedNumber.h"
#include "model/LoadToken.h"
#include "model/OpProgress.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include <QPointer>
#include <QThread>

namespace {

// The runs, one after another: a run started right after a cancel begins only once the
// cancelled one has returned (it notices the cancel within one batch), so the two never write
// one volume's new pack at the same time.
QThreadPool &catalogRuns()
{
    struct Pool
    {
        Pool()
        {
            pool.setMaxThreadCount(1);
            pool.setThreadPriority(QThread::LowPriority);
        }
        QThreadPool pool;
    };
    static Pool pool;
    return pool.pool;
}

} // namespace

namespace CatalogControl {

void startCatalog(AppState &state, const QString &url)
{
    // 1.
    if (state.catalog().catalogProgress()) {
        state.showToast(QStringLiteral("Ya se está catalogando un disco"));
        return;
    }
    // 2.
    const std::optional<MountedVolume> volume
        = MountedVolume::forURL(url, Catalog::volumeSources());
    if (!volume)
        return;
    // 3, 4.
    const std::shared_ptr<LoadToken> token = LoadToken::make();
    state.catalog().setCatalogToken(token);
    state.catalog().setCatalogProgress(
        CatalogProgress { volume->name, QStringLiteral("Empezando"), 0, 0 });

    // 6.
    const QPointer<AppState> weak(&state);
    const auto progress = [weak, token](const CatalogProgress &value) {
        QMetaObject::invokeMethod(
            weak.data(),
            [weak, token, value] {
                if (weak && weak->catalog().catalogToken() == token)
                    weak->catalog().setCatalogProgress(value);
            },
            Qt::QueuedConnection);
    };
    // 5.
    const MountedVolume run = *volume;
    BackgroundTask::run(
        &state, catalogRuns(),
        [run, token, progress] {
            return CatalogRun::runCatalog(run.url, run.uuid, run.name, *token, progress);
        },
        [&state, token, name = run.name](const std::optional<int> &count) {
            if (state.catalog().catalogToken() != token)
                return;
            state.catalog().setCatalogToken(nullptr);
            state.catalog().setCatalogProgress(std::nullopt);
            state.catalog().setCatalogVersion(state.catalog().catalogVersion() + 1);
            if (count) {
                state.showToast(QStringLiteral("Catálogo de «") + name
                    + QStringLiteral("» al día: ") + groupedNumber(*count)
                    + (*count == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes")));
            } else if (!token->cancelled()) {
                state.showToast(
                    QStringLiteral("No se pudo catalogar «") + name + QStringLiteral("»"));
            }
        });
}

void cancelCatalog(AppState &state)
{
    if (const std::shared_ptr<LoadToken> token = state.catalog().catalogToken())
        token->cancel();
    state.catalog().setCatalogToken(nullptr);
    state.catalog().setCatalogProgress(std::nullopt);
}

void autoUpdateCatalog(AppState &state, const QString &url)
{
    if (state.preferences().boolValue(QStringLiteral("catalogAutoUpdate")) != true)
        return;
    const std::optional<MountedVolume> volume
        = MountedVolume::forURL(url, Catalog::volumeSources());
    if (!volume || !Catalog::catalogVolumeIDs().contains(volume->uuid))
        return;
    startCatalog(state, url);
}

} // namespace CatalogControl

void CatalogState::openCatalog()
{
    if (!m_state.activeSheet() && !m_state.progress())
        m_state.setActiveSheet(SheetKind::catalog);
}

void CatalogState::searchCatalog(bool all, const QList<SearchRule> &rules)
{
    PhotoFilter filter;
    filter.advanced = SearchQuery { all, rules, {} };
    m_state.app().setPendingFilter(filter);
    Q_EMIT m_state.app().leavingSearch();
    m_state.setResultsPlace(QStringLiteral("el catálogo de discos"));
    m_state.app().openFolder(QStringLiteral("/"), BrowseMode::results,
        QStringLiteral("búsqueda avanzada"),
        [all, rules](const LoadToken &token, const std::function<void(int)> &) {
            return Catalog::searchCatalogEntries(all, rules, token);
        });
}
