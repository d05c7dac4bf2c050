/*
 * Turns Return, on the main keys or the keypad, into `submitted`; other keys go on to the line
 * edit.
 */
#include "people/ui/NameField.h"

#include <QKeyEvent>

NameField::NameField(const QString &placeholder, int width, QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    // Zero or less leaves the width to the layout.
    if (width > 0)
        setFixedWidth(width);
}

void NameField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
