#pragma once

#include <QComboBox>

// A pop-up list whose closed box shows the chosen text over as many lines as its width needs,
// so that a long choice ("Automática (la de la imagen o la de este ordenador)") is read whole in
// a narrow column. The open list shows each choice on one line, as any pop-up list does.
class WrapComboBox final : public QComboBox
{
    Q_OBJECT

public:
    explicit WrapComboBox(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
