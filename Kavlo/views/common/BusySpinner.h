#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small indeterminate progress spinner: a turning arc, turning only while shown.
class BusySpinner final : public QWidget
{
    Q_OBJECT

public:
    explicit BusySpinner(int diameter, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_color;
    QTimer *m_timer = nullptr;
};
