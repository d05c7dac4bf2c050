#pragma once

#include "model/CatalogProgress.h"
#include "model/LoadToken.h"

#include <QObject>

#include <memory>
#include <optional>

class CoreState;
struct SearchRule;

// The disk catalogue as the window sees it: the progress of the run under way (one at a time
// for the application), a version raised when a run ends, and the catalogue sheet. Owned by the
// application state and reached as `state.catalog()`; main thread only.
class CatalogState final : public QObject
{
    Q_OBJECT

public:
    explicit CatalogState(CoreState &state);
    ~CatalogState() override;

    // ---- Observable properties ------------------------------------------------------------

    // The run under way; none when no run goes.
    const std::optional<CatalogProgress> &catalogProgress() const;
    void setCatalogProgress(const std::optional<CatalogProgress> &value);
    // Raised each time a run ends.
    int catalogVersion() const;
    void setCatalogVersion(int value);

    // ---- Plain properties -------------------------------------------------------------

    // The token of the run under way.
    const std::shared_ptr<LoadToken> &catalogToken() const;
    void setCatalogToken(const std::shared_ptr<LoadToken> &value);

    // ---- Operations ----------------------------------------------------------------------
    // The state's moments reach the catalogue's runs and search through the features' maker
    // (features/StateFeatures.cpp).

    // Opens the catalogue sheet when no sheet is open and no operation runs.
    void openCatalog();
    // Searches the catalogue with the rules and shows the photos found as search results.
    void searchCatalog(bool all, const QList<SearchRule> &rules);

Q_SIGNALS:
    void catalogProgressChanged();
    void catalogVersionChanged();

private:
    CoreState &m_state;
    std::optional<CatalogProgress> m_catalogProgress;
    int m_catalogVersion = 0;
    std::shared_ptr<LoadToken> m_catalogToken;
};
