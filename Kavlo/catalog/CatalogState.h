#pragma once

#include "model/CatalogProgress.h"
#include "model/LoadToken.h"

#include <QObject>

#include <memory>
#include <optional>

class AppState;

// The disk catalogue as the window sees it: the progress of the run under way (one at a time
// for the application), a version raised when a run ends, and the catalogue sheet. Owned by the
// application state and reached as `state.catalog()`; main thread only.
class CatalogState final : public QObject
{
    Q_OBJECT

public:
    explicit CatalogState(AppState &state);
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
    // The state's autoUpdateCatalog(), cancelCatalog() and searchCatalog(), which the culling
    // core calls, are defined with these.

    // Opens the catalogue sheet when no sheet is open and no operation runs.
    void openCatalog();

Q_SIGNALS:
    void catalogProgressChanged();
    void catalogVersionChanged();

private:
    AppState &m_state;
    std::optional<CatalogProgress> m_catalogProgress;
    int m_catalogVersion = 0;
    std::shared_ptr<LoadToken> m_catalogToken;
};
