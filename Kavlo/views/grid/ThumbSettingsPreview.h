#pragma once

#include "model/ThumbField.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QWidget>

#include <memory>

class CoreState;
class Photo;
class QLabel;

// The right-hand column of the thumbnail settings: one thumbnail at the grid's size (at most
// 250 points), the grid's own cell for the current photo or a mock one from sample data with no
// folder open, and a scaled block of six thumbnails that shows the spacing (easing into a new
// one), the caption lines and the boxes. It reads the stored settings and the state and writes
// nothing. Only the sample cell asks for its picture, as a grid cell does; the block starts no
// image work: its pictures come only from the thumbnail memory cache.
class ThumbSettingsPreview final : public QWidget
{
    Q_OBJECT

public:
    // The lengths of the spacing sketch, in points: two rows of three cells at one scale that
    // fills `width` exactly.
    struct SpacingGeometry
    {
        double margin = 0;
        double scale = 0;
        double cellWidth = 0;
        double cellHeight = 0;
        double imageWidth = 0;
        double imageHeight = 0;
        double gap = 0;
        double barHeight = 0;
        // Sketched bars per cell: the caption lines, plus one for the name.
        int bars = 0;
    };
    static SpacingGeometry spacingGeometry(
        double cell, double spacing, int lines, bool showName, double width);
    // The gradient of a sample cell without a picture: pair (i mod 6) + 1.
    static QPair<QColor, QColor> paletteEntry(int index);
    // The sample thumbnail's size: the grid's, at most 250.
    static double sampleSize(double cellSize);

    explicit ThumbSettingsPreview(CoreState &state, QWidget *parent = nullptr);

    QLabel *caption() const { return m_caption; }
    QLabel *spacingValue() const { return m_spacingValue; }
    QWidget *sample() const { return m_sample; }
    QWidget *spacingSketch() const { return m_spacing; }

    // What the sample thumbnail shows now: its caption texts (for a photo, as its grid cell
    // shows them), whether the name row is drawn.
    QStringList sampleLines() const;
    bool sampleShowsName() const;
    // The pictures of the six sketch cells: a cached thumbnail or null (the gradient).
    QList<QImage> sketchImages() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    CoreState &m_state;
    QWidget *m_sample = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_spacingValue = nullptr;
    QWidget *m_spacing = nullptr;
};
