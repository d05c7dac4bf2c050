#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;

// The one segmented control of the application: a row of joined segments, each standing for one
// number; the segment equal to the value shown is selected, and a value that none has selects
// none. The selected segment is filled with the accent colour, white text on it, whether the
// user chose it or the value was shown from elsewhere. Choosing a segment reports its number.
// Segments stretch with the picker; a picker at its natural size is given a fixed size policy.
class SegmentedPicker final : public QWidget
{
    Q_OBJECT

public:
    struct Choice
    {
        QString label;
        double value = 0;
    };

    SegmentedPicker(const QList<Choice> &choices, QWidget *parent = nullptr);

    // One choice per label, numbered from 0 in the labels' order.
    static QList<Choice> indexed(const QStringList &labels);

    // Shows the value: selects its segment, or none. Reports nothing.
    void setValue(std::optional<double> value);
    // The value of the selected segment; nothing when none is selected.
    std::optional<double> selected() const;
    QAbstractButton *segment(int index) const;
    int count() const { return int(m_choices.size()); }

Q_SIGNALS:
    // The user chose a segment.
    void chosen(double value);

private:
    QList<Choice> m_choices;
    QList<QAbstractButton *> m_segments;
};
