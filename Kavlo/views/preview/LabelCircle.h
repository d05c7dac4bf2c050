#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class Photo;

// The large badge beside the preview: a disc in the colour of the photo's label carrying the
// label's number, and under it a dark pill with the photo's stars. It follows the photo's marks
// and the label colours. It only shows: clicks and hovers pass through it to the image beneath,
// so it carries no tooltip either (one could never appear).
class LabelCircle final : public QWidget
{
    Q_OBJECT

public:
    explicit LabelCircle(QWidget *parent = nullptr);

    void setPhoto(const std::shared_ptr<Photo> &photo);
    // The disc's diameter in points; the other measures follow it.
    void setCircleSize(double size);
    double circleSize() const { return m_size; }

    // The measures of a size: the column's width, the gap between disc and pill, the number's
    // and the stars' font sizes.
    static double columnWidth(double size);
    static double gap(double size);
    static double numberPoints(double size);
    static double starPoints(double size);

    bool showsDisc() const;
    bool showsPill() const;
    // Where the disc and the pill stand in the widget; empty when not shown.
    QRectF discRect() const;
    QRectF pillRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF pillSize() const;
    double shadowRoom() const;
    void follow();

    std::shared_ptr<Photo> m_photo;
    double m_size = 110;
    QList<QMetaObject::Connection> m_connections;
};
