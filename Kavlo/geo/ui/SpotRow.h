#pragma once

#include "geo/GeoSheet.h"

#include <QAbstractButton>
#include <QImage>

#include <optional>

class GeoThumbs;
class QLabel;

// One row of "Dónde se hicieron estas imágenes": the spot's first photo, its place name (looked
// up once the row is shown; the coordinates until then), the count and a chevron. A click
// anywhere on it runs the sheet's action. The lookup is bound to the row, so an answer for a
// closed sheet changes nothing.
class SpotRow final : public QAbstractButton
{
    Q_OBJECT

public:
    SpotRow(GeoThumbs &thumbs, QWidget *parent = nullptr);

    // A row given a spot with another id looks its name up again, keeping the old name meanwhile.
    void setCluster(const GeoCluster &cluster);
    const GeoCluster &cluster() const { return m_cluster; }
    QString title() const;
    QString countLine() const;
    // The count line's font: the caption size of the row's font.
    QFont countFont() const;

    static QString coordinateText(GeoCoordinate coordinate);
    static QString countText(qsizetype photos);
    // Where the chevron is drawn: at the trailing edge, centred up and down, as tall as the
    // count line's text.
    QRect chevronRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // From the picture's last column to the texts, and from the texts to the chevron.
    static constexpr int kTextGap = 11;
    static constexpr int kChevronGap = 10;

    void lookUp();
    // Where the first photo's small thumbnail is drawn: at the leading edge, centred up and down.
    QRect thumbRect() const;

    GeoThumbs &m_thumbs;
    GeoCluster m_cluster;
    std::optional<QString> m_name;
    // The picture shown; kept while the picture of a new first photo is on its way.
    QImage m_picture;
    QString m_lookedUp; // the spot id whose name was asked for while the row is on screen
};
