/*
 * Each button's click goes straight to a call on the state, while what is enabled is worked out in
 * one place, refresh(), from the state's mode and the last list given to setTargets(). A new list
 * and a mode change both end there, so the buttons follow whichever happens last. The click
 * handlers never pass the list on.
 */
#include "views/bars/PhotoToolButtons.h"

#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "views/bars/BarIconButton.h"
#include "views/bars/ToolGroup.h"

#include <QHBoxLayout>

namespace {

// "Girar a la izquierda (Ctrl+Alt+[)": the key as the key table names it.
QString withKey(const QString &text, const char *keySymbols)
{
    // The key constants are read as UTF-8, so they may hold symbols outside ASCII.
    return text + QStringLiteral(" (")
        + CullingKeys::keyText(CullingKeys::menuSequence(QString::fromUtf8(keySymbols)))
        + QLatin1Char(')');
}

} // namespace

PhotoToolButtons::PhotoToolButtons(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_group = new ToolGroup(this);
    row->addWidget(m_group);

    m_rotateLeft = new BarIconButton(QStringLiteral("rotate.left"), std::nullopt,
        withKey(QStringLiteral("Girar a la izquierda"), CullingKeys::rotateLeftKeys), m_group);
    m_rotateRight = new BarIconButton(QStringLiteral("rotate.right"), std::nullopt,
        withKey(QStringLiteral("Girar a la derecha"), CullingKeys::rotateRightKeys), m_group);
    m_crop = new BarIconButton(
        QStringLiteral("crop"), std::nullopt, QStringLiteral("Recortar y enderezar (R)"), m_group);
    m_compare = new BarIconButton(
        QStringLiteral("rectangle.split.2x1"), std::nullopt, QString(), m_group);
    for (BarIconButton *button : { m_rotateLeft, m_rotateRight, m_crop, m_compare })
        m_group->addButton(button);

    connect(m_rotateLeft, &QAbstractButton::clicked, this, [this] { m_state.rotateSelection(-1); });
    connect(m_rotateRight, &QAbstractButton::clicked, this, [this] { m_state.rotateSelection(1); });
    connect(m_crop, &QAbstractButton::clicked, this, [this] { m_state.startCrop(); });
    connect(m_compare, &QAbstractButton::clicked, this, [this] {
        // The mode is read at the moment of the click, so one button both enters and leaves the
        // comparison.
        if (m_state.mode() == ViewMode::compare)
            m_state.showGrid();
        else
            m_state.compare();
    });
    connect(&m_state, &AppState::modeChanged, this, &PhotoToolButtons::refresh);
    // The list is still empty here, so the group starts disabled until setTargets() brings a
    // photo.
    refresh();
}

void PhotoToolButtons::setTargets(const PhotoList &targets)
{
    // The shared pointers keep these photos alive until the next list replaces them.
    m_targets = targets;
    refresh();
}

void PhotoToolButtons::refresh()
{
    const bool comparing = m_state.mode() == ViewMode::compare;
    const qsizetype count = m_targets.size();
    // Disabling the group dims every button; the compare button also needs 2 to 4 photos.
    m_group->setEnabled(count > 0);
    // With 5 photos in the grid the group is enabled but this button is not; once comparing, the
    // count no longer matters to it.
    m_compare->setEnabled(comparing || (count >= 2 && count <= 4));
    m_compare->setOn(comparing);
    m_compare->setHelp(comparing
            ? QStringLiteral("Salir de la comparación (Esc)")
            : QStringLiteral("Comparar de 2 a 4 imágenes seleccionadas lado a lado (C)"));
}
