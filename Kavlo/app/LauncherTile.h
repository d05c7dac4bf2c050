#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// One tile of the function palette: the symbol on a rounded square, the title and, when shown,
// the shortcut. A disabled tile is faded, takes no click and never lights up.
class LauncherTile final : public QAbstractButton
{
    Q_OBJECT

public:
    LauncherTile(
        const QString &icon, const QString &title, const QString &hint, QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    const QString &title() const { return m_title; }
    // A title that follows the state ("Enviar a editor", then "A darktable").
    void setTitle(const QString &title);
    const QString &hint() const { return m_hint; }
    bool showsHint() const { return m_showHint; }
    void setShowHint(bool show);
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHover(bool hover);
    void refreshToolTip();

    QString m_icon;
    QString m_title;
    QString m_hint;
    bool m_showHint = true;
    bool m_hover = false;
    double m_hoverAmount = 0;
    QVariantAnimation *m_hoverAnimation = nullptr;
};
