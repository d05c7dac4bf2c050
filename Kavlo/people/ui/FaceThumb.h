#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

// One face or one person's picture of the people window: the encoded image (a JPEG in practice)
// filling a square, cropped rather than letterboxed, else the fallback symbol inset by 12 % of
// the side in the secondary colour. The square is a circle at 40 points or less and has
// 10-point corners above. Decoded pictures are kept by their bytes, so a thumbnail drawn again
// is not decoded again.
class FaceThumb final : public QWidget
{
    Q_OBJECT

public:
    FaceThumb(const QByteArray &data, int size, const QString &fallback, QWidget *parent = nullptr);

    void setData(const QByteArray &data);
    const QByteArray &data() const { return m_data; }
    int side() const { return m_size; }
    const QString &fallback() const { return m_fallback; }

    QSize sizeHint() const override;

    // The corner radius of a square of `size` points.
    static qreal cornerRadius(qreal size);
    // The picture of the bytes, decoded once; a null image when they are empty or not an image.
    static QImage decoded(const QByteArray &data);
    // Draws a face square into `rect` (a square).
    static void paint(
        QPainter &painter, const QRectF &rect, const QByteArray &data, const QString &fallback);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_data;
    int m_size;
    QString m_fallback;
};
