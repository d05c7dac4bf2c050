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

// The form's scroll area over `content`, whose `row` takes one layout per column.
struct IPTCFormFrame
{
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QHBoxLayout *row = nullptr;
};
IPTCFormFrame makeIPTCFormFrame(QWidget *parent);
