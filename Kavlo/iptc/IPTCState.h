#pragma once

#include "iptc/IPTCTab.h"
#include "marks/IPTCData.h"
#include "model/PhotoList.h"

#include <QObject>

#include <optional>

class CoreState;
struct IPTCTemplate;

// The IPTC editing of the open window: the tab the IPTC sheet shows, the IPTC data copied from
// a photo, and the operations that open the sheet, copy a photo's data and apply a template.
// Owned by the application state and reached as `state.iptc()`; main thread only.
class IPTCState final : public QObject
{
    Q_OBJECT

public:
    explicit IPTCState(CoreState &state);
    ~IPTCState() override;

    // ---- Observable properties ------------------------------------------------------------

    IPTCTab iptcTab() const;
    void setIptcTab(IPTCTab value);

    // ---- Plain properties -------------------------------------------------------------

    // The data copied by copyIPTC(), for pasting.
    const std::optional<IPTCData> &iptcClipboard() const;
    void setIptcClipboard(const std::optional<IPTCData> &value);

    // ---- Operations ----------------------------------------------------------------------

    // Opens the IPTC sheet on `tab` (given photos become the selection; the photos tab needs a
    // selection). Refused silently while the state cannot act.
    void openIPTC(IPTCTab tab, const std::optional<PhotoList> &photos = std::nullopt);
    // Reads the current photo's IPTC data off the main thread into the clipboard and says so.
    void copyIPTC();
    // Writes the template's filled fields into the photos (default: the selected photos).
    void applyIPTCTemplate(
        const IPTCTemplate &iptcTemplate, const std::optional<PhotoList> &photos = std::nullopt);

Q_SIGNALS:
    void iptcTabChanged();

private:
    CoreState &m_state;
    IPTCTab m_iptcTab = IPTCTab::photos;
    std::optional<IPTCData> m_iptcClipboard;
};
