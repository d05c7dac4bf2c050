/*
 * Builds menu items whose text is a title, a tab and the key's text, and takes that text apart
 * again when a title changes. The item makers share plainItem() and add their own check mark,
 * group and action. The tab is the only mark between the two parts, so titles must not contain
 * one.
 */
#include "app/MenuBuilder.h"

#include "model/Appearance.h"
#include "model/CullingKeys.h"
#include "views/common/PlainText.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

constexpr QChar kKeySeparator = QLatin1Char('\t');

// A menu shows the text after a tab in its key column (and then adds no shortcut text of its
// own), so the shown key always reads as the key table writes it.
QString withKey(const QString &title, const QString &keyText)
{
    return keyText.isEmpty() ? title : title + kKeySeparator + keyText;
}

// The menu owns the action, so clearing or deleting the menu removes it. Symbols that map to no
// key stop a debug build here.
QAction *plainItem(QMenu *menu, const QString &title, const QString &keySymbols, bool bind)
{
    auto *action = new QAction(menu);
    const QKeySequence key
        = keySymbols.isEmpty() ? QKeySequence() : CullingKeys::menuSequence(keySymbols);
    Q_ASSERT(keySymbols.isEmpty() || !key.isEmpty());
    action->setText(withKey(title, CullingKeys::keyText(key)));
    if (bind)
        action->setShortcut(key);
    menu->addAction(action);
    return action;
}

} // namespace

namespace MenuBuilder {

QString escaped(const QString &text)
{
    // A tab would start the key column (and the key text that titles keep when they change).
    return PlainText::menuText(text);
}

QAction *item(QMenu *menu, const QString &title, const QString &keySymbols,
    const std::function<void()> &action)
{
    QAction *made = plainItem(menu, title, keySymbols, true);
    QObject::connect(made, &QAction::triggered, menu, [action] { action(); });
    return made;
}

QAction *itemShowingKey(QMenu *menu, const QString &title, const QString &keySymbols,
    const std::function<void()> &action)
{
    QAction *made = plainItem(menu, title, keySymbols, false);
    QObject::connect(made, &QAction::triggered, menu, [action] { action(); });
    return made;
}

QAction *checkItem(QMenu *menu, const QString &title, const QString &keySymbols,
    const std::function<void(bool)> &action)
{
    QAction *made = plainItem(menu, title, keySymbols, true);
    made->setCheckable(true);
    // triggered comes only from the user's choice, so setting the check mark from code does not
    // call the action.
    QObject::connect(made, &QAction::triggered, menu, [action](bool checked) { action(checked); });
    return made;
}

QAction *pickerItem(
    QMenu *menu, QActionGroup *group, const QString &title, const std::function<void()> &action)
{
    QAction *made = plainItem(menu, title, QString(), false);
    made->setCheckable(true);
    group->addAction(made);
    // Choosing the option that is already checked calls the action again.
    QObject::connect(made, &QAction::triggered, menu, [action] { action(); });
    return made;
}

QMenu *submenu(QMenu *menu, const QString &title)
{
    // addMenu() takes no ownership; the parent given here does.
    auto *sub = new QMenu(title, menu);
    menu->addMenu(sub);
    return sub;
}

// Only the name is escaped, prefix and suffix go in as they are: a label "A&B" with the suffix "
// (2)" becomes "A&&B  (2)".
void updateLabelTitles(const QList<LabelTitle> &titles)
{
    for (const LabelTitle &title : titles) {
        setTitle(title.action,
            title.prefix + escaped(Appearance::shared().labelName(title.label)) + title.suffix);
    }
}

void setTitle(QAction *action, const QString &title)
{
    action->setText(withKey(title, keyTextOf(action)));
}

QString titleOf(const QAction *action)
{
    // A text without a tab is all title, and keyTextOf() then gives an empty string.
    return action->text().section(kKeySeparator, 0, 0);
}

QString keyTextOf(const QAction *action)
{
    return action->text().section(kKeySeparator, 1);
}

} // namespace MenuBuilder
