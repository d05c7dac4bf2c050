// The standard check's window: what it says for each outcome, and "Ver la página".

#include "platform/updates/UpdateWindows.h"
#include "platform/updates/ui/UpdateCheckDialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Takes the addresses the desktop would open in the browser.
class BrowserStandIn final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by its name through the meta-object system, so it has to stay a
    // slot called "open" that takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// Sorted by text, because the order of the buttons in a message box depends on the platform's
// style.
QStringList buttonTexts(const QMessageBox &box)
{
    QStringList texts;
    const QList<QAbstractButton *> buttons = box.buttons();
    for (const QAbstractButton *button : buttons)
        texts.append(button->text());
    texts.sort();
    return texts;
}

class UpdatesCheckDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application version is shared by the whole test program, so the old value is kept
        // and put back in TearDown(). The texts below quote the 2.0.0 set here.
        m_version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
        m_window.resize(800, 600);
        // The boxes are modal to this window, so it is shown first to give them a visible parent.
        m_window.show();
    }
    void TearDown() override { QCoreApplication::setApplicationVersion(m_version); }

    QString m_version;
    QWidget m_window;
};

TEST_F(UpdatesCheckDialog, ANewerReleaseOffersItsPage)
{
    BrowserStandIn browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    const QUrl page(QStringLiteral("https://example.org/kavlo/2.1.0"));
    // The QPointer turns null if the box deletes itself on closing, where a plain pointer would
    // dangle.
    QPointer<QMessageBox> box = UpdateCheckDialog::showOutcome(
        UpdateCheckResult::found(QStringLiteral("2.1.0"), page), &m_window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Hay una versión nueva de Kavlo"));
    EXPECT_EQ(box->informativeText(),
        QStringLiteral("La versión 2.1.0 ya está disponible (tienes la 2.0.0). En su página se "
                       "explica cómo instalarla."));
    EXPECT_EQ(buttonTexts(*box), (QStringList { "Ahora no", "Ver la página" }));
    // Fatal, because the next lines use the button through this pointer.
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Ver la página"));
    // The click runs its handlers before it returns, so the address has arrived without an event
    // loop.
    box->defaultButton()->click();
    // The handler points to a local object, so it is removed before that object goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, QList<QUrl> { page });
}

TEST_F(UpdatesCheckDialog, EachOutcomeReplacesTheCheckingWindow)
{
    QPointer<QMessageBox> checking = UpdateCheckDialog::showChecking(&m_window);
    ASSERT_TRUE(checking);
    EXPECT_EQ(checking->text(), QStringLiteral("Buscando actualizaciones…"));
    EXPECT_EQ(checking->windowModality(), Qt::WindowModal);

    QPointer<QMessageBox> failed = UpdateCheckDialog::showOutcome(
        UpdateCheckResult::failed(UpdateCheckError::untrustedCertificate), &m_window);
    // The replaced box may be gone already or just hidden, and both count. The QPointer is tested
    // first so that a deleted box is not touched.
    EXPECT_FALSE(checking && checking->isVisible());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text(), QStringLiteral("No se pudo buscar actualizaciones"));
    EXPECT_EQ(failed->informativeText(),
        QStringLiteral("El certificado del servidor de actualizaciones no es de confianza."));

    // A network failure says what the network said, in Spanish.
    QPointer<QMessageBox> unreachable
        = UpdateCheckDialog::showOutcome(UpdateCheckResult::failed(UpdateCheckError::network,
                                             QStringLiteral("el servidor rechaza la conexión")),
            &m_window);
    ASSERT_TRUE(unreachable);
    EXPECT_FALSE(failed && failed->isVisible());
    // The detail given with the failure is put after "Motivo:" and closed with a full stop. The
    // certificate failure above carries no detail, and its text has no such part.
    EXPECT_EQ(unreachable->informativeText(),
        QStringLiteral("No se pudo conectar con el servidor de actualizaciones. Motivo: el "
                       "servidor rechaza la conexión."));

    QPointer<QMessageBox> none
        = UpdateCheckDialog::showOutcome(UpdateCheckResult::none(), &m_window);
    EXPECT_FALSE(unreachable && unreachable->isVisible());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("Kavlo está al día"));
    EXPECT_EQ(none->informativeText(), QStringLiteral("Tienes la versión más reciente (2.0.0)."));
    // No later outcome replaces this last box, so the test closes it itself.
    none->close();
}

} // namespace

#include "UpdateCheckDialogTest.moc"
