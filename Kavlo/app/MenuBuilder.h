#pragma once

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QObject;

// Makes the items of the menu bar. A key equivalent is given in key symbols
// ("⌥⌘R") and goes through the key table (CullingKeys::menuSequence): the item binds the mapped
// key and shows its text after the title. Titles are shown as given; a title made from the
// user's data (folder, server, template or label names) goes through escaped() first, so that
// an "&" shows instead of marking a mnemonic.
namespace MenuBuilder {

// "&" doubled, a tab made a space.
QString escaped(const QString &text);

// An item calling `action`; `keySymbols` empty for none.
QAction *item(QMenu *menu, const QString &title, const QString &keySymbols,
    const std::function<void()> &action);
// An item that shows the key of `keySymbols` but binds none: the key belongs to the culling keys
// (AppState::handleKey), which do the same.
QAction *itemShowingKey(QMenu *menu, const QString &title, const QString &keySymbols,
    const std::function<void()> &action);
// An item with a check mark; `action` gets the new checked state.
QAction *checkItem(QMenu *menu, const QString &title, const QString &keySymbols,
    const std::function<void(bool)> &action);
// An option of an exclusive picker: checkable, in `group`.
QAction *pickerItem(
    QMenu *menu, QActionGroup *group, const QString &title, const std::function<void()> &action);
// A submenu.
QMenu *submenu(QMenu *menu, const QString &title);

// An item titled with a colour label's current name (Appearance), between a prefix and a
// suffix; the name follows renames each time the titles are brought up to date.
struct LabelTitle
{
    QAction *action = nullptr;
    int label = 0;
    QString prefix;
    QString suffix;
};
void updateLabelTitles(const QList<LabelTitle> &titles);

// Changes an item's title, keeping the key text it shows.
void setTitle(QAction *action, const QString &title);
// The title alone and the key text alone of an item's text.
QString titleOf(const QAction *action);
QString keyTextOf(const QAction *action);

} // namespace MenuBuilder
