/*
 * Two sub-rows are built once and share the same place; refresh() shows one of them according to
 * how many targets there are. setTargets() stores the list, follows the name of a lone photo, and
 * refreshes, so a later rename takes the same path as a new list.
 */
#include "views/bars/SelectionSummary.h"

#include "model/Photo.h"
#include "views/bars/BarLabel.h"
#include "views/bars/ColorBreakdown.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>

SelectionSummary::SelectionSummary(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_one = new QWidget(this);
    auto *one = new QHBoxLayout(m_one);
    one->setContentsMargins(0, 0, 0, 0);
    one->setSpacing(8);
    // The name is shown whole while the bar has room and gives way only when it has not
    // (shortened in the middle, so its extension stays); the badge keeps its width beside it.
    m_name = new ElidedLabel(m_one, ElidedText::inMiddle);
    styleBarLabel(m_name, 12, QFont::DemiBold, palette().color(QPalette::WindowText));
    m_badge = barLabel(m_one, 12, QFont::Normal, secondaryTextColor());
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    one->addWidget(m_name);
    one->addWidget(m_badge);
    outer->addWidget(m_one);

    m_many = new QWidget(this);
    auto *many = new QHBoxLayout(m_many);
    many->setContentsMargins(0, 0, 0, 0);
    many->setSpacing(8);
    auto *check = new QLabel(m_many);
    check->setPixmap(Symbol::pixmap(
        QStringLiteral("checkmark.circle.fill"), accentColor(), 13, devicePixelRatioF()));
    // Like the name, the count gives way with "…" when the bar has no room for it.
    m_count = new ElidedLabel(m_many);
    styleBarLabel(m_count, 12, QFont::DemiBold, palette().color(QPalette::WindowText));
    m_breakdown = new ColorBreakdown(m_many);
    many->addWidget(check);
    many->addWidget(m_count);
    many->addWidget(m_breakdown);
    outer->addWidget(m_many);
    refresh();
}

void SelectionSummary::setTargets(const PhotoList &targets)
{
    // Without this, an earlier photo still alive elsewhere would go on triggering refresh() when
    // renamed. On the first call the connection is empty and disconnecting it does nothing.
    disconnect(m_nameConnection);
    m_targets = targets;
    // Only a lone photo has its name on screen, so only then is there a name to follow. m_targets
    // shares ownership, which keeps the sender alive.
    if (m_targets.size() == 1) {
        m_nameConnection = connect(
            m_targets.first().get(), &Photo::nameChanged, this, &SelectionSummary::refresh);
    }
    refresh();
}

void SelectionSummary::refresh()
{
    const bool one = m_targets.size() == 1;
    m_one->setVisible(one);
    // An empty list also lands here and reads "0 seleccionadas".
    m_many->setVisible(!one);
    if (one) {
        const Photo &photo = *m_targets.first();
        m_name->setText(photo.name());
        m_badge->setText(photo.badge());
        // Empties the hidden breakdown so it does not keep describing the previous selection.
        m_breakdown->setPhotos({});
    } else {
        m_count->setText(QString::number(m_targets.size()) + QStringLiteral(" seleccionadas"));
        m_breakdown->setPhotos(m_targets);
    }
}

QStringList SelectionSummary::texts() const
{
    // Uses the same test as refresh(), so the texts come from the row that is visible. Three
    // targets whose breakdown counts are 2 and 1 give "3 seleccionadas", "2", "1".
    if (m_targets.size() == 1)
        return { m_name->text(), m_badge->text() };
    QStringList texts { m_count->text() };
    for (const auto &[colour, count] : m_breakdown->entries())
        texts << QString::number(count);
    return texts;
}
