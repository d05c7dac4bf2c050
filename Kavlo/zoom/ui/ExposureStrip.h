#pragma once

#include <QWidget>

#include <memory>

class CoreState;
class Photo;
class QLabel;

// One row with the shutter speed, the aperture and the ISO speed of the current photo, from its
// metadata summary; "—" where a value is missing.
class ExposureStrip final : public QWidget
{
    Q_OBJECT

public:
    explicit ExposureStrip(CoreState &state, QWidget *parent = nullptr);

    // The three texts shown: shutter, aperture, ISO.
    QStringList texts() const;
    // The same values as drawn at the strip's width: their size in points and their text,
    // smaller when a cell is narrow and shortened with "…" when even 8 points are too wide.
    QList<std::pair<double, QString>> drawnValues() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CoreState &m_state;
    std::shared_ptr<Photo> m_photo;
    QLabel *m_shutter = nullptr;
    QLabel *m_aperture = nullptr;
    QLabel *m_iso = nullptr;

    void follow();
    void showValues();
};
