#include "views/common/SegmentedPicker.h"

#include "views/common/Accent.h"

#include <QHBoxLayout>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QList<Choice> &choices, QWidget *parent)
    : QWidget(parent)
    , m_choices(choices)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The chosen segment in the accent colour; the others faint; a disabled picker dimmed,
    // its chosen segment still told apart.
    const QColor accent = accentColor();
    setStyleSheet(QStringLiteral("QPushButton { background: rgba(255, 255, 255, 20); border: none;"
                                 " border-radius: 5px; padding: 3px 8px; }"
                                 "QPushButton:hover { background: rgba(255, 255, 255, 34); }"
                                 "QPushButton:checked { background: %1; color: white; }"
                                 "QPushButton:disabled { color: rgba(255, 255, 255, 80); }"
                                 "QPushButton:checked:disabled { background: rgba(%2, %3, %4, 90);"
                                 " color: rgba(255, 255, 255, 120); }")
                      .arg(accent.name(), QString::number(accent.red()),
                          QString::number(accent.green()), QString::number(accent.blue())));
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        auto *segment = new QPushButton(m_choices.at(i).label, this);
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const double value = m_choices.at(i).value;
        connect(segment, &QPushButton::clicked, this, [this, value] {
            setValue(value);
            Q_EMIT chosen(value);
        });
        m_segments.append(segment);
        layout->addWidget(segment);
    }
}

QList<SegmentedPicker::Choice> SegmentedPicker::indexed(const QStringList &labels)
{
    QList<Choice> choices;
    for (qsizetype i = 0; i < labels.size(); ++i)
        choices.append({ labels.at(i), double(i) });
    return choices;
}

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
