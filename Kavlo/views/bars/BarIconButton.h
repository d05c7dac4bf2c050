#pragma once

#include <QAbstractButton>

#include <optional>

// The small icon button of the action bar's tool groups: a symbol and, optionally, a short key
// hint after it, 24 points high. On, it stands on the accent with a white symbol; off, it is
// clear and lights up faintly under the pointer; disabled, the whole button is drawn at 35 %
// and ignores the pointer. The tooltip is given whole by the owner; the click runs `clicked`.
class BarIconButton final : public QAbstractButton
{
    Q_OBJECT

public:
    BarIconButton(const QString &icon, const std::optional<QString> &key, const QString &help,
        QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    const std::optional<QString> &key() const { return m_key; }
    bool isOn() const { return m_on; }
    void setOn(bool on);
    void setHelp(const QString &help);
    bool isHovered() const { return m_hover; }

    // The fill behind the symbol now (transparent when none) and the symbol's colour.
    QColor fillColor() const;
    QColor foregroundColor() const;
    // Horizontal padding on each side: 9 with a key hint, 6 without.
    int horizontalPadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont keyFont() const;
    double contentWidth() const;

    QString m_icon;
    std::optional<QString> m_key;
    bool m_on = false;
    bool m_hover = false;
};
