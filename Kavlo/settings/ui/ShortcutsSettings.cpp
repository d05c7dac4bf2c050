/*
 * Turns the table from shortcutGroups() into nested widgets. The constructor takes the groups in
 * order, stacks one line per row in a container, and wraps that container in a titled SSection
 * placed in a scrolled column. shortcutLine() lays out a row and gets its key label from keyCap().
 * Everything is built once in the constructor and no signal is connected, so the content does not
 * change afterwards.
 */
#include "settings/ui/ShortcutsSettings.h"

#include "settings/ShortcutTable.h"
#include "views/common/ControlColors.h"
#include "views/common/FormRows.h"
#include "views/common/SSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The keys on a rounded cap filled with white at 8 %.
QLabel *keyCap(const QString &keys, QWidget *parent)
{
    auto *cap = new QLabel(keys, parent);
    cap->setObjectName(QStringLiteral("ShortcutKeys"));
    cap->setTextFormat(Qt::PlainText);
    QFont font = cap->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    cap->setFont(font);
    // Alpha 20 out of 255 gives the 8 %. The selector uses the object name set above, so the two
    // must change together.
    cap->setStyleSheet(QStringLiteral("#ShortcutKeys { background: rgba(255,255,255,20);"
                                      " border-radius: 5px; padding: 2px 7px; }"));
    // Fixed both ways, so the cap hugs its text and the stretch in shortcutLine() takes the spare
    // width.
    cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return cap;
}

QWidget *shortcutLine(const ShortcutRow &row, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(12);
    layout->addWidget(keyCap(row.keys, line), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    auto *description = new QLabel(row.description, line);
    description->setObjectName(QStringLiteral("ShortcutDescription"));
    description->setTextFormat(Qt::PlainText);
    description->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = description->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    description->setPalette(palette);
    layout->addWidget(description, 0, Qt::AlignVCenter);
    return line;
}

} // namespace

ShortcutsSettings::ShortcutsSettings(QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = scrolledColumn(this);
    // The widget that carries the column. Sections are parented to it rather than to the pane
    // itself, so they belong to the same widget as the layout that places them.
    QWidget *page = column->parentWidget();

    const QList<ShortcutGroup> &groups = shortcutGroups();
    for (const ShortcutGroup &group : groups) {
        auto *lines = new QWidget;
        auto *rows = new QVBoxLayout(lines);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (const ShortcutRow &row : group.rows)
            rows->addWidget(shortcutLine(row, lines));
        auto *section = new SSection(group.title, std::nullopt, lines, page);
        column->addWidget(section);
        m_sections.append(section);
    }
    // Takes the height left over, so a short list stays at the top instead of spreading its
    // sections apart.
    column->addStretch(1);
}
