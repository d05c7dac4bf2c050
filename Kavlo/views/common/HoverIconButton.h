#pragma once

#include <QAbstractButton>

// A small icon button without chrome: one symbol, white at 0.7 (0.95 under the pointer, 0.22
// while disabled), over a rounded plate that lights up under the pointer. 30 x 26 points, all
// of which take clicks.
class HoverIconButton final : public QAbstractButton
{
    Q_OBJECT

public:
    HoverIconButton(const QString &symbol, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    bool isHovered() const { return m_hover; }
    // The symbol's opacity and the plate's for the button's state.
    double symbolOpacity() const;
    double plateOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_hover = false;
};
