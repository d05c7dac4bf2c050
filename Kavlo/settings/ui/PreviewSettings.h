#pragma once

#include <QColor>
#include <QWidget>

class CoreState;
class Preferences;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class PreviewSettingsSample;

// The pane "Vista grande" of the settings window: the colour-label circle beside the image and
// its size, the grey behind the image, the information bar, the level the Z key zooms to and
// whether the zoom stays when moving to another photo, with a small live preview of the circle
// and the background. Each control writes its stored setting the moment the user changes it
// (a slider at every step of the drag); a control the user never touches writes nothing. The
// pane follows changes made elsewhere (the View menu toggles two of them) and keeps no state.
class PreviewSettings final : public QWidget
{
    Q_OBJECT

public:
    // The stored settings of the big view, read with the defaults the big view uses.
    struct Values
    {
        bool labelCircle = true; // "labelCircle"
        double labelCircleSize = 110; // "labelCircleSize2", points
        double previewGray = 0.07; // "previewGray", white level of the background
        bool showInfoBar = true; // "showInfoBar"
        bool keepZoom = true; // "keepZoom"
        double zoomKeyPercent = 100; // "zoomKeyPercent"

        static Values read(const Preferences &preferences);
    };

    explicit PreviewSettings(CoreState &state, QWidget *parent = nullptr);

    // What the value label beside the size slider says for a stored size: its whole part
    // (not the nearest) and " pt"; a size that is not a number shows the default's.
    static QString sizeText(double size);

    QCheckBox *labelCircleSwitch() const { return m_labelCircle; }
    // The row "Tamaño del círculo": its title, slider and value label.
    QWidget *circleSizeRow() const { return m_sizeRow; }
    QSlider *circleSizeSlider() const { return m_sizeSlider; }
    QLabel *circleSizeLabel() const { return m_sizeLabel; }
    QSlider *grayLevelSlider() const { return m_graySlider; }
    QFrame *graySwatch() const { return m_swatch; }
    QCheckBox *showInfoBarSwitch() const { return m_showInfoBar; }
    QComboBox *zoomKeyPicker() const { return m_zoomKey; }
    QCheckBox *keepZoomSwitch() const { return m_keepZoom; }
    PreviewSettingsSample *sample() const { return m_sample; }

private:
    QWidget *makeForm();
    void refresh();

    Preferences &m_preferences;
    QCheckBox *m_labelCircle = nullptr;
    QWidget *m_sizeRow = nullptr;
    QSlider *m_sizeSlider = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QSlider *m_graySlider = nullptr;
    QFrame *m_swatch = nullptr;
    QCheckBox *m_showInfoBar = nullptr;
    QComboBox *m_zoomKey = nullptr;
    QCheckBox *m_keepZoom = nullptr;
    PreviewSettingsSample *m_sample = nullptr;
};

// The live preview of the big-view pane, 200 by 130 points: the background grey, a gradient
// placeholder for the image inset 40 points at the sides and 14 above and below, and, while the
// circle is on, a small circle in the colour of label 1 with the digit "1", centred in the
// 40-point band left of the placeholder.
class PreviewSettingsSample final : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewSettingsSample(QWidget *parent = nullptr);

    void setValues(bool circle, double circleSize, double gray, const QColor &labelColor);

    bool showsCircle() const { return m_circle; }
    double gray() const { return m_gray; }
    QColor labelColor() const { return m_labelColor; }
    // The preview's circle for a big-view circle of `size` points: 0.3 of it, at most 36.
    static double circleDiameter(double size);
    // The digit's size in a circle of `diameter`.
    static double digitSize(double diameter);
    // The digit's font: the widget's font, semibold, at the digit's size in points.
    QFont digitFont() const;
    // Where the circle stands; empty while it is off.
    QRectF circleRect() const;
    QRectF placeholderRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_circle = true;
    double m_size = 110;
    double m_gray = 0.07;
    QColor m_labelColor;
};
