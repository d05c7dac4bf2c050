#pragma once

#include <QObject>
#include <QString>

#include <optional>

class CoreState;

// Card import from the window: the card the import sheet opens on, the sheet itself, and the
// offer made when a card is mounted. Owned by the application state and reached as
// `state.ingest()`; main thread only.
class IngestState final : public QObject
{
    Q_OBJECT

public:
    explicit IngestState(CoreState &state);
    ~IngestState() override;

    // The card the import sheet opens on; none lets the sheet take the first card.
    const std::optional<QString> &ingestSource() const;
    void setIngestSource(const std::optional<QString> &source);

    // Opens the import sheet on the card (none: the first one found) when no operation runs and
    // no sheet or modal window is up.
    void openIngest(const std::optional<QString> &source);
    // Offers the import of a mounted card (a volume with a DCIM folder), when "offerIngest" is on.
    static void offerIngest(CoreState &state, const QString &volume);

Q_SIGNALS:
    void ingestSourceChanged();

private:
    CoreState &m_state;
    std::optional<QString> m_ingestSource;
};
