#pragma once

#include <QAbstractButton>

#include <functional>

// The small round question-mark button of a sheet: it opens the help at the sheet's section.
// Its tooltip is the label and the help key as the menus show it ("Ayuda de esta ventana
// (Ctrl+?)"). The symbol is white at 0.75 (full under the pointer) on a white disc at 0.08
// (0.16 under the pointer) ringed in white at 0.18; 24 x 24, the disc takes the clicks.
class HelpButton final : public QAbstractButton
{
    Q_OBJECT

public:
    HelpButton(const QString &section, const QString &label, QWidget *parent = nullptr);

    const QString &section() const { return m_section; }

    // What a click opens: the help at the button's section. The application sets it once at
    // start-up (the help window stands above the widgets that show the button); until then a
    // click opens nothing.
    static void setOpener(std::function<void(const QString &section)> opener);
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_section;
    bool m_hover = false;
};
