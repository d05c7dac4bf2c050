// A folder typed in a folder dialog is chosen with one click on the dialog's button: the typed
// path completes in its field, with no list under it that would take the click. The other file
// dialogs keep their list.

#include "views/folders/FolderDialogCompletion.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<QFileDialog> widgetDialog(const QString &folder, QFileDialog::FileMode mode)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Copiar"), folder);
    // A native dialog would have no child widgets to find, so Qt's own widget dialog is forced.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(mode);
    return dialog;
}

QLineEdit *pathField(QFileDialog &dialog)
{
    // The field is found by the object name Qt gives it inside its dialog. The result is null when
    // there is no such child, so both tests check it before use.
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

} // namespace

TEST(FolderDialogCompletion, ATypedFolderIsChosenWithOneClick)
{
    TempDir dir;
    // The inner folder gives the typed path something to complete to.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("destino/dentro")));
    // Installed before the dialog exists, so the dialog is created and shown with it already in
    // place.
    FolderDialogCompletion::install(*qApp);
    const std::unique_ptr<QFileDialog> dialog = widgetDialog(dir.path(), QFileDialog::Directory);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Copiar aquí"));
    QSignalSpy chosen(dialog.get(), &QFileDialog::fileSelected);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QLineEdit *field = pathField(*dialog);
    ASSERT_TRUE(field && field->completer());
    EXPECT_EQ(field->completer()->completionMode(), QCompleter::InlineCompletion);

    // Typed up to where the folder's own entries complete it.
    field->setFocus();
    const QString typed = dir.filePath(QStringLiteral("destino"));
    QTest::keyClicks(field, typed);
    // The entries are read from disk in the background. Without waiting for at least one
    // completion, finding no popup would prove nothing.
    ASSERT_TRUE(
        QTest::qWaitFor([field] { return field->completer()->completionCount() > 0; }, 30000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    // Changing the accept label alters only the button's text, so it is still looked up as the
    // standard Open button.
    QPushButton *accept = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(accept);
    QTest::mouseClick(accept, Qt::LeftButton);
    // Exactly one click was sent, so an open list swallowing it would leave this count at 0.
    ASSERT_EQ(chosen.count(), 1);
    // Cleaning the path drops a trailing separator, so "destino/" and "destino" compare as equal.
    EXPECT_EQ(QDir::cleanPath(chosen.first().first().toString()), typed);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(FolderDialogCompletion, FileDialogsKeepTheirList)
{
    TempDir dir;
    FolderDialogCompletion::install(*qApp);
    // Neither mode picks a folder, so both must come out with the popup list even though the
    // completion is installed.
    for (const QFileDialog::FileMode mode : { QFileDialog::AnyFile, QFileDialog::ExistingFile }) {
        const std::unique_ptr<QFileDialog> dialog = widgetDialog(dir.path(), mode);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QLineEdit *field = pathField(*dialog);
        ASSERT_TRUE(field && field->completer());
        EXPECT_EQ(field->completer()->completionMode(), QCompleter::PopupCompletion) << mode;
    }
}
