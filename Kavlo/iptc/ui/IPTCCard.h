#pragma once

#include "marks/IPTCKey.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A titled group of the IPTC form: the symbol and the title in the accent colour over the
// content, 16 in from a faint rounded panel that takes the whole width of its column; narrower
// content stays at the left.
class IPTCCard final : public QWidget
{
    Q_OBJECT

public:
    IPTCCard(const QString &title, const QString &icon, QWidget *parent = nullptr);

    QString title() const;
    const QString &icon() const { return m_icon; }
    // Where the caller puts the content, under the heading.
    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content = nullptr;
};

// One card of the IPTC form: its title, its symbol and the fields it holds, in order.
struct IPTCCardPlan
{
    const char *title;
    const char *icon;
    QList<IPTCKey> keys;
};

// The form's two columns of cards, which the photos and templates tabs lay out alike.
const QList<QList<IPTCCardPlan>> &iptcFormColumns();

// The form's cards in their two columns, or in one (the first column's cards, then the second's)
// while two would give a card less than its least width, so that no field is cut. Its least
// width is one column's.
class IPTCFormColumns final : public QWidget
{
    Q_OBJECT

public:
    explicit IPTCFormColumns(QWidget *parent = nullptr);

    // The card goes under the cards already in `column` (0 or 1).
    void addCard(QWidget *card, int column);
    int columnCount() const { return m_columns; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int widestCard() const;
    void arrange(int columns);

    QList<QWidget *> m_cards[2];
    int m_columns = 2;
};

// The form's scroll area over `content`.
struct IPTCFormFrame
{
    QScrollArea *scroll = nullptr;
    IPTCFormColumns *content = nullptr;
};
IPTCFormFrame makeIPTCFormFrame(QWidget *parent);
