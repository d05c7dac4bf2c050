// Qt's own texts in Spanish, loaded the way the application loads them at start, and the dates
// of the folder dialog.

#include "MenuTestSupport.h"

#include "app/QtTranslations.h"
#include "fileops/FileOpsDialogs.h"
#include "fileops/ui/FileOpsPrompts.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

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

TEST_F(MenuTest, TheFolderDialogWritesItsDatesAndKindsInSpanish)
{
    // As the application does at start.
    ASSERT_TRUE(QtTranslations::install(*QCoreApplication::instance()));
    const QString open = folder(QStringLiteral("abierta"), { QStringLiteral("a.jpg") });
    const QString child = m_dir.mkdir(QStringLiteral("abierta/Boda"));
    ASSERT_TRUE(load(open));
    // Dialogs of earlier tests in this process are gone first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget *> before = QApplication::topLevelWidgets();
    choose(QStringLiteral("Archivo/Abrir carpeta…"));
    QPointer<QFileDialog> dialog;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *found = qobject_cast<QFileDialog *>(window);
        if (found && found->isVisible() && !before.contains(window))
            dialog = found;
    }
    ASSERT_TRUE(dialog);
    const auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    const QAbstractItemModel *model = list->model();
    // The folder is listed in the background.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog && model->rowCount(list->rootIndex()) == 1; }));
    EXPECT_EQ(model->index(0, 0, list->rootIndex()).data().toString(), QStringLiteral("Boda"));
    EXPECT_EQ(model->index(0, 2, list->rootIndex()).data().toString(), QStringLiteral("Carpeta"));
    const QString date = model->index(0, 3, list->rootIndex()).data().toString();
    EXPECT_EQ(date,
        QLocale(QLocale::Spanish, QLocale::Spain)
            .toString(QFileInfo(child).lastModified(), QLocale::ShortFormat));
    // Digits only ("13/12/26 19:49"), no month names of another language.
    EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << date.toStdString();
    dialog->reject();
}

// Every folder dialog, not only "Abrir carpeta…": the copy and move commands' one here. Qt's
// Spanish catalogue has no word for a folder's kind; the application supplies it.
TEST(QtTranslations, TheFolderDialogsNameTheKindOfAFolderInSpanish)
{
    ASSERT_TRUE(QtTranslations::install(*QCoreApplication::instance()));
    TempDir dir;
    const QString start = dir.mkdir(QStringLiteral("destino"));
    dir.mkdir(QStringLiteral("destino/Boda"));
    FileOpsDialogs::FolderPanel panel;
    panel.prompt = QStringLiteral("Copiar aquí");
    panel.message = QStringLiteral("Elige la carpeta");
    panel.startFolder = start;
    std::optional<QString> answered;
    QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(FileOpsPrompts::chooseFolder(
        panel, [&](const std::optional<QString> &folder) { answered = folder; }, nullptr));
    ASSERT_TRUE(dialog);
    const auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    const QAbstractItemModel *model = list->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog && model->rowCount(list->rootIndex()) == 1; }));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
    EXPECT_EQ(model->index(0, 0, list->rootIndex()).data().toString(), QStringLiteral("Boda"));
    EXPECT_EQ(model->index(0, 2, list->rootIndex()).data().toString(), QStringLiteral("Carpeta"));
    dialog->reject();
    EXPECT_EQ(answered, std::nullopt);
}
