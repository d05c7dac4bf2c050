/*
 * Shows how many images the folder has or, under a filter, how many of them are visible. Changes
 * of the photos, the visible list or the filter all lead to refresh, which recomputes everything
 * from the state, so the order in which those signals arrive does not matter for the final result.
 * One flag decides the wording, the symbol, the colour and the tooltip together.
 */
#include "views/bars/PhotoCounter.h"

#include "fileops/FileOpsDialogs.h"
#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "model/PhotoFilter.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>

PhotoCounter::PhotoCounter(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_group = new QWidget(this);
    auto *group = new QHBoxLayout(m_group);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(5);
    m_icon = new QLabel(m_group);
    // The count asks for its whole width and, in a bar too narrow for all its items, gives way
    // with "…" rather than being cut.
    m_text = new ElidedLabel(m_group);
    m_text->setTextFormat(Qt::PlainText);
    QFont font = m_text->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    m_text->setFont(font);
    group->addWidget(m_icon);
    group->addWidget(m_text);
    row->addWidget(m_group);

    auto *rule = new QWidget(this);
    rule->setFixedSize(1, 14);
    // A bare widget paints no background of its own; with this it is filled with the palette's
    // Window colour set below.
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.14f));
    rule->setPalette(rulePalette);
    row->addWidget(rule);

    connect(&m_state, &CoreState::photosChanged, this, &PhotoCounter::refresh);
    connect(&m_state, &CoreState::visibleChanged, this, &PhotoCounter::refresh);
    connect(&m_state, &CoreState::filterChanged, this, &PhotoCounter::refresh);
    refresh();
}

// With 12 shown of 340 the text is "12 de 340"; unfiltered it is "340 imágenes", and a total of 1
// takes the singular. Zero takes the plural.
QString PhotoCounter::counterText(qsizetype shown, qsizetype total, bool filtered)
{
    if (filtered)
        return groupedNumber(shown) + QStringLiteral(" de ") + groupedNumber(total);
    return groupedNumber(total)
        + (total == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes"));
}

QString PhotoCounter::toolTipText(qsizetype shown, qsizetype total, bool filtered)
{
    if (!filtered)
        return QStringLiteral("Imágenes de la carpeta");
    return QStringLiteral("Se ven ") + QString::number(shown) + QStringLiteral(" de ")
        + imagesCountText(total) + QStringLiteral(": hay un filtro puesto");
}

QString PhotoCounter::text() const
{
    return m_text->text();
}

QString PhotoCounter::symbol() const
{
    return m_symbol;
}

QColor PhotoCounter::color() const
{
    return m_text->palette().color(QPalette::WindowText);
}

void PhotoCounter::refresh()
{
    const qsizetype total = m_state.photos().size();
    const qsizetype shown = m_state.visible().size();
    // Either sign is enough: an active filter that happens to let all 340 images through still
    // reads "340 de 340" in the accent colour.
    m_filtered = shown != total || m_state.filter().isActive();
    const QColor ink = m_filtered ? accentColor() : secondaryTextColor();
    m_symbol = m_filtered ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                          : QStringLiteral("photo.on.rectangle");
    // In pixels like the counter's text beside it (the bottom bar's texts are laid out in
    // pixels), so the symbol keeps its size against the text.
    m_icon->setPixmap(Symbol::pixmap(m_symbol, ink, 12, devicePixelRatioF()));
    m_text->setText(counterText(shown, total, m_filtered));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, ink);
    m_text->setPalette(palette);
    // Set on the group, so the symbol and the text share it while the rule beside them has none.
    m_group->setToolTip(toolTipText(shown, total, m_filtered));
}
