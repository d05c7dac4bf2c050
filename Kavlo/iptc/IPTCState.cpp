#include "iptc/IPTCState.h"

#include "iptc/IPTCLibrary.h"
#include "iptc/WriteIPTC.h"
#include "model/CoreState.h"
#include "model/Notify.h"
#include "model/Photo.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>

namespace {

// The count agrees with its noun: "(1 campo)", "(3 campos)".
QString copiedText(qsizetype fields)
{
    return fields == 1 ? QStringLiteral("Datos IPTC copiados (1 campo)")
                       : QStringLiteral("Datos IPTC copiados (%1 campos)").arg(fields);
}

} // namespace

IPTCState &CoreState::iptc() const
{
    return feature<IPTCState>(FeatureSlot::iptc);
}

IPTCState::IPTCState(CoreState &state)
    : m_state(state)
{ }

IPTCState::~IPTCState() = default;

IPTCTab IPTCState::iptcTab() const
{
    return m_iptcTab;
}

void IPTCState::setIptcTab(IPTCTab value)
{
    assignNotifying(*this, m_iptcTab, value, &IPTCState::iptcTabChanged);
}

const std::optional<IPTCData> &IPTCState::iptcClipboard() const
{
    return m_iptcClipboard;
}

void IPTCState::setIptcClipboard(const std::optional<IPTCData> &value)
{
    m_iptcClipboard = value;
}

void IPTCState::openIPTC(IPTCTab tab, const std::optional<PhotoList> &photos)
{
    if (!m_state.canAct())
        return;
    if (photos && !photos->isEmpty()) {
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : *photos)
            ids.insert(photo->id());
        m_state.setSelection(ids);
    }
    if (tab == IPTCTab::photos && m_state.selectedPhotos().isEmpty())
        return;
    setIptcTab(tab);
    m_state.setActiveSheet(SheetKind::iptc);
}

void IPTCState::copyIPTC()
{
    const std::shared_ptr<Photo> photo = m_state.current();
    if (!photo)
        return;
    const IPTCTarget target { photo->files(), photo->url() };
    auto *watcher = new QFutureWatcher<IPTCData>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const IPTCData copied = watcher->result();
        setIptcClipboard(copied);
        if (copied.isEmpty())
            m_state.showToast(QStringLiteral("Esta imagen no tiene datos IPTC"));
        else
            m_state.showToast(copiedText(copied.filledKeys().size()));
    });
    watcher->setFuture(QtConcurrent::run([target] { return IPTCData::load(target); }));
}

void IPTCState::applyIPTCTemplate(
    const IPTCTemplate &iptcTemplate, const std::optional<PhotoList> &photos)
{
    const IPTCLibrary &library = IPTCLibrary::shared();
    const QList<IPTCKey> filled = iptcTemplate.data.filledKeys();
    writeIPTC(m_state, photos ? *photos : m_state.selectedPhotos(),
        QStringLiteral("Aplicando «") + iptcTemplate.name + QStringLiteral("»"),
        templateTransform(iptcTemplate.data, QSet<IPTCKey>(filled.cbegin(), filled.cend()),
            iptcTemplate.listMode, library.codes(), library.addPersons()));
}
