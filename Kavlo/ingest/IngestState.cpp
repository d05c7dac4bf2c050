/*
 * Opens the import sheet on a card, either directly or as an offer for a volume that has a DCIM
 * folder and the preference for it on. Both ways end in openIngest(), which leaves the stored card
 * untouched when it refuses.
 */
#include "ingest/IngestState.h"

#include "ingest/VolumeHasDCIM.h"
#include "model/AppState.h"
#include "model/Notify.h"
#include "model/OpProgress.h"
#include "model/Prefs.h"

#include <QCoreApplication>
#include <QGuiApplication>

IngestState &CoreState::ingest() const
{
    return feature<IngestState>(FeatureSlot::ingest);
}

void IngestState::offerIngest(CoreState &state, const QString &volume)
{
    if (Prefs::offerIngest(state.preferences()) && volumeHasDCIM(volume))
        state.ingest().openIngest(volume);
}

IngestState::IngestState(CoreState &state)
    : m_state(state)
{ }

IngestState::~IngestState() = default;

const std::optional<QString> &IngestState::ingestSource() const
{
    return m_ingestSource;
}

void IngestState::setIngestSource(const std::optional<QString> &source)
{
    assignNotifying(*this, m_ingestSource, source, &IngestState::ingestSourceChanged);
}

void IngestState::openIngest(const std::optional<QString> &source)
{
    // Without a GUI application the cast gives null, so modalWindow() is not asked.
    const bool modal = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::modalWindow();
    if (m_state.progress() || m_state.activeSheet() || modal)
        return;
    // Stored before the sheet is activated, so whatever reacts to the sheet change already finds
    // this card.
    setIngestSource(source);
    m_state.setActiveSheet(SheetKind::ingest);
}
