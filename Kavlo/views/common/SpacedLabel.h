#pragma once

#include <QLabel>

#include <memory>
#include <utility>

class QTextLayout;

// A plain text wrapped onto centred lines with `extra` points more between them than the font
// gives, as many lines as the text needs at the label's width (never cut short).
class SpacedLabel final : public QLabel
{
public:
    SpacedLabel(double extra, QWidget *parent = nullptr);
    ~SpacedLabel() override;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text's lines at `width`, and their height together.
    std::pair<std::unique_ptr<QTextLayout>, double> lay(int width) const;

    double m_extra;
};
