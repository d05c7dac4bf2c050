/*
 * A row of checkable buttons, one per choice, that acts as a single selection. The buttons are not
 * grouped: setValue() keeps them exclusive, and m_segments runs parallel to m_choices.
 */
#include "views/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QList<Choice> &choices, QWidget *parent)
    : QWidget(parent)
    , m_choices(choices)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        auto *segment = new QPushButton(m_choices.at(i).label, this);
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const double value = m_choices.at(i).value;
        // The click has already toggled the button, so setValue() checks it again when it was the
        // selected one. chosen() comes last, when selected() already gives the new value.
        connect(segment, &QPushButton::clicked, this, [this, value] {
            setValue(value);
            Q_EMIT chosen(value);
        });
        m_segments.append(segment);
        layout->addWidget(segment);
    }
}

// Does not emit chosen(). No value, or one that equals no choice exactly, leaves every segment
// unchecked.
void SegmentedPicker::setValue(std::optional<double> value)
{
    for (qsizetype i = 0; i < m_choices.size(); ++i)
        m_segments.at(i)->setChecked(value && *value == m_choices.at(i).value);
}

std::optional<double> SegmentedPicker::selected() const
{
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        if (m_segments.at(i)->isChecked())
            return m_choices.at(i).value;
    }
    return std::nullopt;
}

QAbstractButton *SegmentedPicker::segment(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_segments.at(index) : nullptr;
}
