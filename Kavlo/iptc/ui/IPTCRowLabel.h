#pragma once

#include "marks/IPTCKey.h"

#include <QWidget>

class QLabel;

// The label column of an IPTC form row: the field's name in secondary text and, while the field
// is touched, the accent dot, ending flush against the control in a column 140 wide (wider
// when the desktop's font would cut the longest label).
class IPTCRowLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit IPTCRowLabel(IPTCKey key, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    // The touched mark shows.
    bool isMarked() const;
    void setMarked(bool marked);

    // The column's least width.
    static constexpr int width = 140;

private:
    QLabel *m_label = nullptr;
    QWidget *m_mark = nullptr;
};
