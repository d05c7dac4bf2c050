#pragma once

#include <QWidget>

class AppState;
class BarIconButton;
class ToolGroup;

// The viewer tools at the left end of the action bar in the large view: focus peaking and the
// clipped highlights and shadows (each flips its stored setting), face-to-face stepping, and the
// face close-ups panel (its stored setting). A button is on while its setting is on (the face
// button while the zoom stands on a face of the photo shown), so it follows the keyboard and
// the View menu. The row is disabled while the current photo is a video.
class ViewerToolButtons final : public QWidget
{
    Q_OBJECT

public:
    explicit ViewerToolButtons(AppState &state, QWidget *parent = nullptr);

    BarIconButton *peakingButton() const { return m_peaking; }
    BarIconButton *clippingButton() const { return m_clipping; }
    BarIconButton *faceButton() const { return m_face; }
    BarIconButton *facePanelButton() const { return m_facePanel; }
    ToolGroup *group() const { return m_group; }

    // Face stepping stands on the photo shown: a face target, a zoom, and the stepped photo's
    // preview file is the current photo's (both absent counting as equal).
    static bool isFaceStepping(const AppState &state);

private:
    void refresh();
    void flip(const QString &key);

    AppState &m_state;
    ToolGroup *m_group = nullptr;
    BarIconButton *m_peaking = nullptr;
    BarIconButton *m_clipping = nullptr;
    BarIconButton *m_face = nullptr;
    BarIconButton *m_facePanel = nullptr;
};
