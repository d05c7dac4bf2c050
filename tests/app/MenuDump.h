#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// The menu bar as text, one line per item, two spaces of indent per submenu level:
//   Title | key Ctrl+K | disabled
// with " >" after a submenu's title, "----" for a divider, "| shows Ctrl+A" for a key shown but
// not bound, "| checked" / "| unchecked" for a toggle and "| picked" / "| not picked" for an
// option of an exclusive picker. Titles are shown as a menu draws them ("&&" as "&").
namespace MenuDump {

QString dump(const QMenuBar &bar);
// The item at a path of titles ("Archivo/Abrir reciente/Borrar la lista"); null when absent.
QAction *find(const QMenuBar &bar, const QString &path);
// The title a menu draws for a text with mnemonic marks.
QString displayed(const QString &text);

} // namespace MenuDump
