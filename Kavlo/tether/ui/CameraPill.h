#pragma once

#include <QAbstractButton>
#include <QColor>

class CoreState;
class CameraHub;

// The capsule in the top bar while camera reception runs: a green dot, the camera symbol (cable,
// or both) or the Wi-Fi symbol, and the number of images received. Its tooltip names the folder
// they arrive in; a click opens the camera window when no other sheet is open. Absent while
// neither reception is on.
class CameraPill final : public QAbstractButton
{
    Q_OBJECT

public:
    // Over the application's hub unless another is given.
    explicit CameraPill(CoreState &state, CameraHub *hub = nullptr, QWidget *parent = nullptr);

    bool isHovered() const { return m_hover; }
    // The symbol shown now: "camera.fill" or "wifi".
    QString symbol() const;
    // The capsule's fill: white at 0.14 under the pointer, else 0.08.
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void sync();
    QFont countFont() const;

    CoreState &m_state;
    CameraHub &m_hub;
    bool m_hover = false;
};
