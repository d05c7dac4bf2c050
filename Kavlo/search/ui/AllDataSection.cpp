/*
 * Shows the data of a file as keys and values in a grid that a disclosure button opens and closes.
 * setPath() hands the path to the AllDataList, and its rowsChanged signal makes showRows() rebuild
 * the grid from rows().
 */
#include "search/ui/AllDataSection.h"

#include "search/AllDataList.h"
#include "search/ui/DisclosureButton.h"
#include "views/common/ControlColors.h"
#include "views/common/ValueText.h"

#include <QGridLayout>
#include <QVBoxLayout>

AllDataSection::AllDataSection(QWidget *parent)
    : QWidget(parent)
    , m_list(new AllDataList(this))
{
    setObjectName(QStringLiteral("allData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_toggle = new DisclosureButton(QStringLiteral("Todos los datos"), this);
    m_toggle->setObjectName(QStringLiteral("allDataDisclosure"));
    QFont font = m_toggle->font();
    font.setPointSizeF(12);
    m_toggle->setFont(font);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);

    m_rowsBox = new QWidget(this);
    m_rows = new QGridLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setHorizontalSpacing(8);
    m_rows->setVerticalSpacing(3);
    m_rows->setColumnMinimumWidth(0, 140);
    m_rows->setColumnStretch(1, 1);
    // Starts hidden; from then on it follows the button's toggled signal.
    m_rowsBox->hide();
    layout->addWidget(m_rowsBox);

    connect(m_toggle, &DisclosureButton::toggled, this, [this](bool open) {
        m_rowsBox->setVisible(open);
        // The list is told as well, so that it knows whether its rows are in view.
        m_list->setExpanded(open);
    });
    connect(m_list, &AllDataList::rowsChanged, this, &AllDataSection::showRows);
}

void AllDataSection::setPath(const QString &path)
{
    m_list->setPath(path);
}

// Rebuilds the whole grid; no widget of the previous rows is reused.
void AllDataSection::showRows()
{
    // takeAt() hands over the layout item without destroying its widget, so both are deleted here.
    // It returns null once the grid is empty, which ends the loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int line = 0;
    for (const AllDataList::Row &row : m_list->rows()) {
        // Keys and values are the file's own words: one longer than its column wraps inside
        // itself rather than being cut or widening the panel.
        auto *key = new ValueText(row.first, 11, m_rowsBox);
        key->setObjectName(QStringLiteral("allDataKey"));
        key->setTextInteractionFlags(Qt::NoTextInteraction);
        key->setFocusPolicy(Qt::NoFocus);
        // Equal to the minimum width of column 0, so a long key cannot push the values out of
        // line.
        key->setFixedWidth(140);
        QPalette palette = key->palette();
        palette.setColor(QPalette::Text, secondaryTextColor());
        key->setPalette(palette);
        auto *value = new ValueText(row.second, 11, m_rowsBox);
        value->setObjectName(QStringLiteral("allDataValue"));
        m_rows->addWidget(key, line, 0, Qt::AlignTop | Qt::AlignLeft);
        m_rows->addWidget(value, line, 1, Qt::AlignTop | Qt::AlignLeft);
        ++line;
    }
}
