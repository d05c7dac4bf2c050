/*
 * Shows one of two pages under a picker, with the page driven by a stored preference and not by
 * the picker itself. A click only writes the "infoTab" preference; its change signal then moves
 * the picker and the page stack together, so a change made elsewhere takes the same path.
 * Separately, each change of the filter rewrites the title of the filter segment.
 */
#include "search/ui/InfoPanel.h"

#include "model/CoreState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "search/ui/FacetTab.h"
#include "search/ui/InfoTab.h"
#include "views/common/Divider.h"
#include "views/common/SegmentedPicker.h"

#include <QAbstractButton>
#include <QFrame>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kInfoTab = QStringLiteral("infoTab");

} // namespace

InfoPanel::InfoPanel(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("InfoPanel"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.135f, 0.135f, 0.135f));
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_picker = new SegmentedPicker(
        { { QStringLiteral("Información"), 0 }, { QStringLiteral("Filtro"), 1 } }, this);
    m_picker->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_picker);
    QFrame *line = faintDivider(this);
    line->setObjectName(QStringLiteral("infoPanelDivider"));
    layout->addWidget(line);

    m_pages = new QStackedWidget(this);
    m_info = new InfoTab(state, m_pages);
    m_facets = new FacetTab(state, m_pages);
    m_pages->addWidget(m_info);
    m_pages->addWidget(m_facets);
    layout->addWidget(m_pages, 1);

    connect(m_picker, &SegmentedPicker::chosen, this,
        [this](double value) { m_state.preferences().setValue(kInfoTab, int(value)); });
    connect(&state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kInfoTab)
            showTab();
    });
    connect(&state, &CoreState::filterChanged, this, &InfoPanel::showFilterCount);
    // The connections above act only on later changes, so the stored page and the present count
    // are applied once by hand.
    showTab();
    showFilterCount();
}

void InfoPanel::showTab()
{
    // An unset preference reads as 0 and opens the information page. A stored 5 counts as 1 for
    // the picker and shows the filter page, so the two stay in step.
    const qint64 tab = m_state.preferences().integer(kInfoTab).value_or(0);
    m_picker->setValue(tab == 0 ? 0 : 1);
    // The cast gives the conditional one common pointer type, as the two pages are of different
    // classes.
    m_pages->setCurrentWidget(tab == 0 ? static_cast<QWidget *>(m_info) : m_facets);
}

void InfoPanel::showFilterCount()
{
    const int chosen = m_state.filter().metaValueCount();
    m_picker->segment(1)->setText(chosen > 0
            ? QStringLiteral("Filtro (") + QString::number(chosen) + QStringLiteral(")")
            : QStringLiteral("Filtro"));
}
