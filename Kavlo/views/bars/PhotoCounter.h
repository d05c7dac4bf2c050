#pragma once

#include <QColor>
#include <QWidget>

class CoreState;
class QLabel;

// How many photos the open folder has ("340 imágenes"), or how many of them the filter lets
// through ("12 de 340") in the accent with a filter symbol, followed by a thin rule.
class PhotoCounter final : public QWidget
{
    Q_OBJECT

public:
    explicit PhotoCounter(CoreState &state, QWidget *parent = nullptr);

    // The counter's text for `shown` of `total` photos, filtered or not, in the user's locale.
    static QString counterText(qsizetype shown, qsizetype total, bool filtered);
    // Its tooltip, with the bare numbers.
    static QString toolTipText(qsizetype shown, qsizetype total, bool filtered);

    bool isFiltered() const { return m_filtered; }
    QString text() const;
    QString symbol() const;
    QColor color() const;

private:
    void refresh();

    CoreState &m_state;
    bool m_filtered = false;
    QWidget *m_group = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QString m_symbol;
};
