/*
 * Builds a separator from a plain horizontal frame, whose line takes the style sheet's colour.
 */
#include "views/common/Divider.h"

#include <QFrame>

QFrame *faintDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 26);"));
    return line;
}
