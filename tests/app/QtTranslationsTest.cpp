// Qt's own texts in Spanish, loaded the way the application loads them at start.

#include "app/QtTranslations.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The text as drawn: without the mnemonic marks and the key shown after a tab.
QString shown(QString text)
{
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

} // namespace

TEST(QtTranslations, QtsOwnButtonsAndMenusSpeakSpanish)
{
    ASSERT_TRUE(QtTranslations::install(*QCoreApplication::instance()));
    // Once only, however often it is asked.
    EXPECT_TRUE(QtTranslations::install(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::instance()
                  ->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)
                  .size(),
        1);

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(shown(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Cancelar"));

    // A text field's context menu.
    QLineEdit field(QStringLiteral("texto"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList titles;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            titles << shown(action->text());
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Deshacer"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Pegar"))) << titles.join(u'|').toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("Undo")));
}
