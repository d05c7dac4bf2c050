#pragma once

#include <QWidget>

#include <optional>

class Preferences;

// The thin vertical handle between a side column and the centre. Dragging it writes the column's
// width to its stored setting at every step, measured from the width at the start of the drag,
// clamped to a range and rounded to a whole point; a double-click puts back 330 points. A width
// stored outside the range stays as stored until the handle is next dragged or double-clicked.
// The pointer shows the left-right resize cursor over the handle and for the whole drag.
class PanelResizer final : public QWidget
{
    Q_OBJECT

public:
    struct Range
    {
        double lower = 0;
        double upper = 0;
    };

    // `key` is the stored setting of the width (a double in points, `fallback` when absent).
    // `growsToRight` is true when dragging to the right widens the column (a column on the left).
    PanelResizer(Preferences &preferences, const QString &key, double fallback, Range range,
        bool growsToRight, QWidget *parent = nullptr);

    double width() const;
    // The width a drag gives: round(clamp(start ± dx, range)), dx negated for a column on the
    // right.
    static double draggedWidth(double startWidth, double dx, Range range, bool growsToRight);
    // The width a double-click puts back.
    static constexpr double resetWidth = 330;
    bool isDragging() const { return m_startWidth.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    Preferences &m_preferences;
    QString m_key;
    double m_fallback;
    Range m_range;
    bool m_growsToRight;
    std::optional<double> m_startWidth;
    double m_pressX = 0;
};
