#pragma once

#include "zoom/CropEditor.h"

#include <QImage>
#include <QWidget>

#include <optional>

class BusySpinner;

// The crop sheet's picture: the shown image straightened and enlarged to cover its box, the
// dimmed surroundings of the frame, the guides, the frame and its four handles. A handle drag
// resizes the frame at once; a drag inside the frame moves it after one point of movement.
class CropCanvas final : public QWidget
{
    Q_OBJECT

public:
    explicit CropCanvas(CropEditor &editor, QWidget *parent = nullptr);

    // The picture shown; null shows the progress indicator.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // The picture's box within the canvas; empty while the indicator shows.
    QRectF pictureBox() const;

Q_SIGNALS:
    void frameChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { none, pendingFrame, frame, corner };

    CropEditor &m_editor;
    QImage m_image;
    BusySpinner *m_spinner = nullptr;
    Drag m_drag = Drag::none;
    CropEditor::Corner m_corner = CropEditor::Corner::br;
    QPointF m_pressAt;

    void updateSpinner();
    std::optional<CropEditor::Corner> handleAt(QPointF point) const;
};
