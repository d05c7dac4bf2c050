#pragma once

#include <QWidget>

// Holds the place of a region of the main window whose view is not built yet: it takes the
// region's size and shows the view's name faintly, so the frame can be judged as a whole.
class RegionPlaceholder final : public QWidget
{
    Q_OBJECT

public:
    RegionPlaceholder(
        const QString &name, QWidget *parent = nullptr, QSize sizeHint = QSize(120, 28));

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_sizeHint;
};
