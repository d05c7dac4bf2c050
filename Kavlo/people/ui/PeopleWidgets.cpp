/*
 * Makes the buttons, labels and tooltip texts of the people pages with their shared settings.
 */
#include "people/ui/PeopleWidgets.h"

#include "views/common/ControlColors.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace PeopleWidgets {

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setAutoDefault(false);
    return made;
}

QLabel *label(const QString &text, qreal pointSize, bool semibold, Tone tone, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    // QLabel guesses the format by default, so a name typed as "<b>Ana</b>" would turn bold
    // instead of showing its tags.
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    made->setFont(font);
    if (tone == Tone::secondary) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, secondaryTextColor());
        made->setPalette(palette);
    }
    return made;
}

QString plainToolTip(const QString &text)
{
    // Escapes the text into rich text, since Qt guesses the format of tooltips too;
    // WhiteSpaceNormal still lets long lines wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace PeopleWidgets
