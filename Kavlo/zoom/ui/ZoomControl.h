#pragma once

#include <QWidget>

class AppState;
class QLabel;
class QSlider;
class QToolButton;

// The zoom of the large image, shown and set: a title row with the zoom ("Ajustar" at fit), and
// a row with the fit button, a slider from min(100, fit) to max(fit + 1, 400) and the "100 %"
// button. It follows the state's zoom and fit and changes them only through AppState::zoomTo;
// following never echoes back as a request. Disabled while there is no current photo.
class ZoomControl final : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomControl(AppState &state, QWidget *parent = nullptr);

    // The slider works in tenths of a percent.
    static constexpr int kSliderSteps = 10;

    QString zoomText() const;
    QSlider *slider() const { return m_slider; }
    QToolButton *fitButton() const { return m_fit; }
    QToolButton *actualSizeButton() const { return m_actual; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    AppState &m_state;
    QLabel *m_zoomText = nullptr;
    QSlider *m_slider = nullptr;
    QToolButton *m_fit = nullptr;
    QToolButton *m_actual = nullptr;
};
