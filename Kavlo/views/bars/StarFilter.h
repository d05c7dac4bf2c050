#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class AppState;
class QAbstractButton;

// The five stars of the filter bar that set the filter's minimum rating: a click on star i shows
// only photos rated i or more, a second click on it removes the rating filter. Resting the
// pointer on a star lights the stars up to it as a preview. Stars light up and go out in a short
// fade.
class StarFilter final : public QWidget
{
    Q_OBJECT

public:
    explicit StarFilter(AppState &state, QWidget *parent = nullptr);

    // The gold of lit stars.
    static QColor starGold();

    // The star under the pointer (1 to 5), if any.
    std::optional<int> hover() const { return m_hover; }
    void setHover(std::optional<int> star);
    // The minimum rating as last drawn, and the number of stars lit.
    int minimum() const;
    int shown() const;
    // How far star i is lit: 0 an outline, 1 filled; in between while it fades.
    double litLevel(int star) const;
    // The tooltip of star i, with the count over all loaded photos now.
    QString toolTipFor(int star) const;
    // A click on star i.
    void clickStar(int star);

    QAbstractButton *star(int i) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followShown();

    AppState &m_state;
    std::optional<int> m_hover;
    QList<QAbstractButton *> m_stars;
};
