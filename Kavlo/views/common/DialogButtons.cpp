/*
 * Marks buttons with a dynamic property and lets an event filter on the dialog decide what Return
 * does. takesReturn() and prominent() set the mark and the look, returnButton() finds the marked
 * button that is also the visible default, and the filter clicks it. The filter needs
 * keepReturnRule() to have been called on the dialog; the mark alone does not stop Qt's own
 * handling.
 */
#include "views/common/DialogButtons.h"

#include "views/common/Accent.h"

#include <QDialog>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace {

constexpr char kTakesReturn[] = "kavloTakesReturn";

// Draws a push button as its dialog's default one without making it the default.
class ProminentStyle final : public QProxyStyle
{
public:
    ProminentStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element != CE_PushButton || !button)
            return QProxyStyle::drawControl(element, option, painter, widget);
        // The option arrives const and belongs to the caller, so the default look is set on a
        // copy.
        QStyleOptionButton prominent(*button);
        prominent.features |= QStyleOptionButton::DefaultButton;
        QProxyStyle::drawControl(element, &prominent, painter, widget);
    }
};

// Return and keypad Enter that reach the dialog: they press the button given them, or nothing.
class ReturnRule final : public QObject
{
public:
    explicit ReturnRule(QDialog &dialog)
        : QObject(&dialog)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // With a modifier it is no dialog key: the dialog lets it pass, shortcuts take it.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The cast holds because keepReturnRule() installs the filter on the dialog itself and on
        // nothing else.
        if (QPushButton *button = DialogButtons::returnButton(*static_cast<QDialog *>(watched));
            button && button->isEnabled()) {
            button->click();
        }
        // The key is consumed even when no button was pressed; otherwise QDialog would go on to
        // click its own default button.
        return true;
    }
};

} // namespace

void DialogButtons::takesReturn(QPushButton &button)
{
    button.setProperty(kTakesReturn, true);
    button.setDefault(true);
    fillWithAccent(button);
}

void DialogButtons::prominent(QPushButton &button)
{
    // Clears the mark in case the button was given Return before.
    button.setProperty(kTakesReturn, false);
    // A push button in a dialog is auto-default at first, and Qt could then make it the default
    // when it gets the focus.
    button.setAutoDefault(false);
    button.setDefault(false);
    auto *style = new ProminentStyle;
    // setStyle() does not take ownership, so the button is made the parent and the style is
    // deleted with it.
    style->setParent(&button);
    button.setStyle(style);
    fillWithAccent(button);
}

void DialogButtons::keepReturnRule(QDialog &dialog)
{
    dialog.installEventFilter(new ReturnRule(dialog));
}

QPushButton *DialogButtons::returnButton(const QDialog &dialog)
{
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // The search is recursive and also finds buttons of dialogs nested under this one;
        // comparing the window leaves those out.
        if (button->window() == &dialog && button->isDefault() && button->isVisible()
            && button->property(kTakesReturn).toBool()) {
            return button;
        }
    }
    return nullptr;
}

void DialogButtons::fillWithAccent(QPushButton &button)
{
    QPalette palette = button.palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Button, accentColor());
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button.setPalette(palette);
}
