#pragma once

#include <QString>

class QMessageBox;

// Names that come from outside (files, folders, disks, applications, servers, templates) shown
// where Qt would read markup or mnemonics into them.
namespace PlainText {

// A menu item's text: "&" doubled, so that "Fotos & vídeos" keeps its ampersand and gets no
// keyboard mnemonic, and a tab turned into a space, since a menu shows what follows a tab in its
// key column.
inline QString menuText(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tooltip that shows `text` exactly: escaped and handed over as rich text, so that "<b>" in a
// file name reads as "<b>" instead of turning bold.
inline QString toolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

// A message box's informative text, shown as written: Qt reads markup into it whatever the box's
// own text format is.
void setInformativeText(QMessageBox *box, const QString &text);

} // namespace PlainText
