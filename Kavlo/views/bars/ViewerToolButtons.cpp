/*
 * Builds the row of four viewer buttons and keeps their lit state derived from the preferences and
 * the application state. A click handler sets no button itself: three of them write a negated
 * setting and the face one asks the focus state to step. The change signals then lead to
 * refresh(), which reads everything anew, so a change made elsewhere shows in the same way.
 */
#include "views/bars/ViewerToolButtons.h"

#include "focus/FocusState.h"
#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/FocusTarget.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "views/bars/BarIconButton.h"
#include "views/bars/ToolGroup.h"

#include <QHBoxLayout>

namespace {

// flip() writes these keys, refresh() reads them and the preferences handler filters on them. A
// further setting shown in the row has to be added to that filter too, or its button would go
// stale.
const QString kShowPeaking = QStringLiteral("showPeaking");
const QString kShowClipping = QStringLiteral("showClipping");
const QString kShowFacePanel = QStringLiteral("showFacePanel");

} // namespace

ViewerToolButtons::ViewerToolButtons(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_group = new ToolGroup(this);
    row->addWidget(m_group);

    m_peaking = new BarIconButton(QStringLiteral("scope"), QStringLiteral("P"),
        QStringLiteral("Realce de enfoque: marca en color las zonas nítidas (P)"), m_group);
    m_clipping = new BarIconButton(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("J"),
        QStringLiteral("Luces y sombras recortadas: marca lo quemado y lo empastado (J)"), m_group);
    m_face = new BarIconButton(QStringLiteral("face.smiling"), QStringLiteral("F"),
        QStringLiteral("Ir de cara en cara al 100 %, para revisar ojos y enfoque (F)"), m_group);
    m_facePanel
        = new BarIconButton(QStringLiteral("person.crop.rectangle.stack"), QStringLiteral("V"),
            QStringLiteral("Panel de caras: cada cara en grande con sus ojos y su enfoque (V)"),
            m_group);
    for (BarIconButton *button : { m_peaking, m_clipping, m_face, m_facePanel })
        m_group->addButton(button);

    connect(m_peaking, &QAbstractButton::clicked, this, [this] { flip(kShowPeaking); });
    connect(m_clipping, &QAbstractButton::clicked, this, [this] { flip(kShowClipping); });
    connect(m_face, &QAbstractButton::clicked, this, [this] { m_state.focus().cycleFaceFocus(); });
    connect(m_facePanel, &QAbstractButton::clicked, this, [this] { flip(kShowFacePanel); });

    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kShowPeaking || key == kShowClipping || key == kShowFacePanel)
            refresh();
    });
    // The list deduces one element type, so only signals with the same signature can join this
    // loop.
    for (auto signal : { &AppState::currentIndexChanged, &AppState::visibleChanged,
             &AppState::faceTargetChanged, &AppState::zoomChanged }) {
        connect(&m_state, signal, this, &ViewerToolButtons::refresh);
    }
    // The signals report later changes only, so the starting state is read here.
    refresh();
}

bool ViewerToolButtons::isFaceStepping(const AppState &state)
{
    if (!state.faceTarget() || !state.zoom())
        return false;
    const std::shared_ptr<Photo> current = state.current();
    // With no current photo this is an empty optional, which differs from a photo whose preview
    // path is an empty string.
    const std::optional<QString> shown
        = current ? std::optional<QString>(current->previewURL()) : std::nullopt;
    return state.faceCycle().url == shown;
}

void ViewerToolButtons::flip(const QString &key)
{
    Preferences &preferences = m_state.preferences();
    // A setting never stored counts as off, so its first flip stores true.
    preferences.setValue(key, !preferences.boolValue(key).value_or(false));
}

void ViewerToolButtons::refresh()
{
    const Preferences &preferences = m_state.preferences();
    m_peaking->setOn(preferences.boolValue(kShowPeaking).value_or(false));
    m_clipping->setOn(preferences.boolValue(kShowClipping).value_or(false));
    m_facePanel->setOn(preferences.boolValue(kShowFacePanel).value_or(false));
    m_face->setOn(isFaceStepping(m_state));
    const std::shared_ptr<Photo> current = m_state.current();
    const bool video = current
        && FileKinds::videoExtensions().contains(FileKinds::lowerExtension(current->url()));
    // Disabling the group disables its child buttons with it, while their on state stays as set
    // above. Having no current photo leaves the row enabled.
    m_group->setEnabled(!video);
}
