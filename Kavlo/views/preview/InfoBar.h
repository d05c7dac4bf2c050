#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

class Photo;
class PerfHUD;
class Preferences;
class QHBoxLayout;
class QLabel;

// The strip under the large preview that describes the photo on screen: its colour label, file
// name, file kinds, stars, burst, focus verdict and taste score at the left, the speed meter's
// line (when asked) and the photo's place in the visible list at the right. It follows the
// photo's marks and analyses as they change. It only shows: no buttons, menus or tooltips.
class InfoBar final : public QWidget
{
    Q_OBJECT

public:
    enum class Item { label, name, kinds, stars, burst, focus, taste, perf, position };

    InfoBar(Preferences &preferences, QWidget *parent = nullptr);

    // The photo described, its zero-based place among `total` visible photos, and whether the
    // speed meter's line is embedded.
    void setPhoto(const std::shared_ptr<Photo> &photo, int index, int total, bool showPerf);

    // For tests and accessibility: whether an item is in the bar, its text and its colour.
    bool isShown(Item item) const;
    QString text(Item item) const;
    // The text as drawn, shortened to its room.
    QString shownText(Item item) const;
    QColor color(Item item) const;
    // The items in the bar, left to right.
    QList<Item> shownItems() const;

    // The width of the bar with every text it shows whole, whatever room it has now.
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Whether the photo brings an item; fitToWidth decides whether it has room.
    void want(QWidget *item, bool wanted);
    void fitToWidth();
    // Shares `extra`, the room beyond the kept items' least, among their texts.
    void shareRoom(const QList<QWidget *> &kept, int extra);
    // The width the name is given before any other text.
    int nameLeast() const;
    // The width of a text shortened to its first part ("Ráfaga 3/5…"), or whole without parts.
    static int firstPartWidth(const QLabel *text);
    QWidget *widget(Item item) const;

    std::shared_ptr<Photo> m_photo;
    int m_index = 0;
    int m_total = 0;
    bool m_showPerf = false;
    QList<QMetaObject::Connection> m_connections;
    QList<const QWidget *> m_wanted;

    QHBoxLayout *m_row = nullptr;
    QWidget *m_label = nullptr;
    QLabel *m_labelDot = nullptr;
    QLabel *m_labelText = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_kinds = nullptr;
    QLabel *m_stars = nullptr;
    QWidget *m_burst = nullptr;
    QLabel *m_burstIcon = nullptr;
    QLabel *m_burstText = nullptr;
    QLabel *m_focus = nullptr;
    QWidget *m_taste = nullptr;
    QLabel *m_tasteIcon = nullptr;
    QLabel *m_tasteText = nullptr;
    PerfHUD *m_perf = nullptr;
    QLabel *m_position = nullptr;
};
