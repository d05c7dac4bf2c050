#pragma once

#include <QCheckBox>

// A check box whose text wraps onto more lines when the column it sits in is narrower than
// the text, the box beside the first line: for columns of a fixed width (the map sheet's side
// panel, the IPTC sheet's person codes).
class WrapCheckBox final : public QCheckBox
{
    Q_OBJECT

public:
    explicit WrapCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    // Where the text starts: the box and the space after it.
    int textIndent() const;
    int firstLineHeight() const;
};
