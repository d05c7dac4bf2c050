#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class AppState;
class BarIconButton;
class Photo;
class ToolGroup;

// The photo tools at the right end of the action bar: turn left, turn right, crop and
// straighten, and compare (or leave the comparison). The group is disabled while there is no
// photo to act on; compare needs 2 to 4 photos outside the comparison. Each button is one call on
// the state.
class PhotoToolButtons final : public QWidget
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    explicit PhotoToolButtons(AppState &state, QWidget *parent = nullptr);

    // The photos the tools are offered for (they decide only what is enabled).
    void setTargets(const PhotoList &targets);

    BarIconButton *rotateLeftButton() const { return m_rotateLeft; }
    BarIconButton *rotateRightButton() const { return m_rotateRight; }
    BarIconButton *cropButton() const { return m_crop; }
    BarIconButton *compareButton() const { return m_compare; }
    ToolGroup *group() const { return m_group; }

private:
    void refresh();

    AppState &m_state;
    PhotoList m_targets;
    ToolGroup *m_group = nullptr;
    BarIconButton *m_rotateLeft = nullptr;
    BarIconButton *m_rotateRight = nullptr;
    BarIconButton *m_crop = nullptr;
    BarIconButton *m_compare = nullptr;
};
