/*
 * A menu choice goes to the state, and the state's change signals lead to refresh(), which
 * rewrites the label, the arrow, the check marks and the spinner together. The widget stores no
 * sort order itself, so a change made elsewhere shows up in the same way.
 */
#include "views/bars/SortMenu.h"

#include "model/AppState.h"
#include "views/common/BusySpinner.h"
#include "views/common/Symbol.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

SortMenu::SortMenu(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("SortMenuButton"));
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left layout puts the icon after the text, so the arrow follows the key's name.
    m_button->setLayoutDirection(Qt::RightToLeft);
    m_button->setToolTip(QStringLiteral("Orden de las miniaturas"));
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hides the style's own menu arrow, which would sit beside the direction arrow.
    m_button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));

    m_menu = new QMenu(m_button);
    m_menu->addSection(QStringLiteral("Ordenar por"));
    // An action group is exclusive by default, so checking one key unchecks the previous one.
    m_keys = new QActionGroup(m_menu);
    for (const SortKey key : SortKeys::allCases()) {
        QAction *action = m_menu->addAction(SortKeys::title(key));
        action->setCheckable(true);
        // refresh() finds the current key's action by comparing this raw value.
        action->setData(SortKeys::rawValue(key));
        m_keys->addAction(action);
        // triggered fires when the user picks the action, not on setChecked(), so refresh() can
        // move the check mark without calling setSort() again. The direction is read at that
        // moment and passed on unchanged; the direction actions below do the same with the key.
        connect(action, &QAction::triggered, this,
            [this, key] { m_state.setSort(key, m_state.sortAscending()); });
    }
    m_menu->addSeparator();
    m_menu->addSection(QStringLiteral("Sentido"));
    m_directions = new QActionGroup(m_menu);
    for (const bool ascending : { true, false }) {
        QAction *action = m_menu->addAction(
            ascending ? QStringLiteral("Ascendente") : QStringLiteral("Descendente"));
        action->setCheckable(true);
        action->setData(ascending);
        m_directions->addAction(action);
        connect(action, &QAction::triggered, this,
            [this, ascending] { m_state.setSort(m_state.sortKey(), ascending); });
    }
    m_button->setMenu(m_menu);
    layout->addWidget(m_button);

    m_spinner = new BusySpinner(14, this);
    layout->addWidget(m_spinner);

    connect(&m_state, &AppState::sortKeyChanged, this, &SortMenu::refresh);
    connect(&m_state, &AppState::sortAscendingChanged, this, &SortMenu::refresh);
    connect(&m_state, &AppState::sortingChanged, this, &SortMenu::refresh);
    refresh();
}

// A value outside the listed keys gives an empty string, which leaves the label as "Orden: "
// alone. A new key needs its word here.
QString SortMenu::labelWord(SortKey key)
{
    switch (key) {
    case SortKey::name:
        return QStringLiteral("Nombre");
    case SortKey::captureDate:
        return QStringLiteral("Disparo");
    case SortKey::created:
        return QStringLiteral("Creación");
    case SortKey::modified:
        return QStringLiteral("Modificación");
    case SortKey::size:
        return QStringLiteral("Tamaño");
    case SortKey::dimensions:
        return QStringLiteral("Dimensiones");
    case SortKey::type:
        return QStringLiteral("Tipo");
    case SortKey::taste:
        return QStringLiteral("Gusto");
    }
    return QString();
}

void SortMenu::refresh()
{
    // Sorting by size in descending order gives "Orden: Tamaño", a down arrow, and check marks on
    // the size key and "Descendente".
    const SortKey key = m_state.sortKey();
    const bool ascending = m_state.sortAscending();
    m_button->setText(QStringLiteral("Orden: ") + labelWord(key));
    m_button->setIcon(
        Symbol::icon(ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"),
            palette().color(QPalette::ButtonText), 14));
    for (QAction *action : m_keys->actions())
        action->setChecked(action->data().toString() == SortKeys::rawValue(key));
    for (QAction *action : m_directions->actions())
        action->setChecked(action->data().toBool() == ascending);
    // Reached through sortingChanged as well, so the spinner appears and goes even when key and
    // direction stay the same.
    m_spinner->setVisible(m_state.isSorting());
}
