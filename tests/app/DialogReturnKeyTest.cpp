// The Return key in every sheet and prompt, each made as the application makes it, over a folder
// of three photos: Return (or keypad Enter) in any field, or with the focus on none, presses at
// most the button its window gives Return to, never another (a button that writes above all);
// and the prominent look that some actions have without Return.

#include "iptc/IPTCState.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "model/SheetKind.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTab.h"
#include "model/AppState.h"
#include "navigation/FolderDialogs.h"
#include "navigation/ui/FolderPrompts.h"
#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"
#include "views/common/DialogButtons.h"
#include "views/grid/OtherFileCellMenu.h"
#include "views/window/SheetRouter.h"

#include <QAbstractSpinBox>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The push buttons of a dialog that a key press pressed. Their actions do not run: a press
// stops the button's signals until the watch ends, so that nothing is written or closed.
class PressWatch
{
public:
    explicit PressWatch(QDialog &dialog)
    {
        const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            m_connections.append(
                QObject::connect(button, &QAbstractButton::pressed, button, [this, button] {
                    m_pressed.append(button);
                    button->blockSignals(true);
                }));
        }
    }
    ~PressWatch()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
        for (const QPointer<QPushButton> &button : m_pressed) {
            if (button)
                button->blockSignals(false);
        }
    }

    QStringList pressed() const
    {
        QStringList names;
        for (const QPointer<QPushButton> &button : m_pressed)
            names.append(button ? nameOf(*button) : QStringLiteral("(gone)"));
        return names;
    }

    // A button by its object name, else by its text.
    static QString nameOf(const QPushButton &button)
    {
        return button.objectName().isEmpty() ? button.text() : button.objectName();
    }

private:
    QList<QMetaObject::Connection> m_connections;
    QList<QPointer<QPushButton>> m_pressed;
};

// Where Return is typed: every shown, enabled field of one line, and the window itself.
QList<QWidget *> returnTargets(QDialog &dialog)
{
    QList<QWidget *> targets;
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        const bool field
            = qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget);
        if (field && widget->isVisible() && widget->isEnabled() && widget->window() == &dialog)
            targets.append(widget);
    }
    targets.append(&dialog);
    return targets;
}

QString describe(const QWidget &widget)
{
    QString text = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        text += QLatin1Char(' ') + widget.objectName();
    if (const auto *line = qobject_cast<const QLineEdit *>(&widget);
        line && !line->placeholderText().isEmpty())
        text += QStringLiteral(" «") + line->placeholderText() + QStringLiteral("»");
    return text;
}

struct WindowCase
{
    const char *name;
    std::function<QDialog *(AppState &)> make;
    // The buttons the window gives Return to (by object name or text, or the start of the text);
    // none for a window whose Return presses nothing.
    QStringList returnButtons;
    // The one Return presses in the window as this folder leaves it, with the focus in no field.
    QString pressedFromTheWindow;
};

bool isReturnButton(const WindowCase &window, const QString &name)
{
    for (const QString &allowed : window.returnButtons) {
        if (name == allowed || name.startsWith(allowed))
            return true;
    }
    return false;
}

QDialog *sheet(AppState &state, SheetKind kind)
{
    return SheetRouter::makeDialog(kind, state, nullptr);
}

// The IPTC window on that tab, over a library with the default template and no code list.
QDialog *iptcWindow(AppState &state, IPTCTab tab)
{
    IPTCLibrary::shared().setTemplates({ IPTCLibrary::defaultTemplate() });
    IPTCLibrary::shared().setCodeLists({});
    state.iptc().setIptcTab(tab);
    return sheet(state, SheetKind::iptc);
}

class DialogReturnKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        // The map sheet asks this test's empty folder for its tiles, never a public server.
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
            QString(
                QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
        const QString folder = m_dir.mkdir(QStringLiteral("fotos"));
        for (const char *name : { "DSC_0001.jpg", "DSC_0002.jpg", "DSC_0003.jpg" })
            ASSERT_TRUE(
                FixtureMaker::writeJpeg(folder + QLatin1Char('/') + QLatin1String(name), {}));
        bool loaded = false;
        QObject::connect(
            m_state.get(), &AppState::folderLoaded, m_state.get(), [&loaded] { loaded = true; });
        m_state->goToFolder(folder, false, false);
        ASSERT_TRUE(QTest::qWaitFor([&loaded] { return loaded; }, 30000));
        ASSERT_EQ(m_state->visible().size(), 3);
        m_state->setCurrentIndex(0);
    }

    void TearDown() override
    {
        m_state.reset();
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), QVariant());
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

TEST_F(DialogReturnKey, ReturnPressesOnlyTheButtonItsWindowGivesItTo)
{
    FolderDialogs::NameQuestion folderName { QStringLiteral("Nueva carpeta"),
        QStringLiteral("Nombre de la carpeta nueva:"), QStringLiteral("Sin título"),
        QStringLiteral("Crear") };
    const QString other = m_dir.write(QStringLiteral("notas.txt"), "notas");
    const WindowCase windows[] = {
        { "rename", [](AppState &s) { return sheet(s, SheetKind::rename); }, { "renameButton" },
            "renameButton" },
        { "ingest", [](AppState &s) { return sheet(s, SheetKind::ingest); },
            { "importButton", "openInApp" }, "" },
        { "camera sync", [](AppState &s) { return sheet(s, SheetKind::cameraSync); }, { "Aplicar" },
            "" },
        { "export", [](AppState &s) { return sheet(s, SheetKind::export_); },
            { "exportButton", "Cerrar" }, "exportButton" },
        { "client selection", [](AppState &s) { return sheet(s, SheetKind::clientSelection); },
            { "Aplicar a" }, "" },
        { "IPTC, photos tab", [](AppState &s) { return iptcWindow(s, IPTCTab::photos); }, {}, "" },
        // The library's template applies to the current photo; no code list exists yet.
        { "IPTC, templates tab", [](AppState &s) { return iptcWindow(s, IPTCTab::templates); }, {},
            "" },
        { "IPTC, codes tab", [](AppState &s) { return iptcWindow(s, IPTCTab::codes); }, {}, "" },
        { "upload", [](AppState &s) { return sheet(s, SheetKind::upload); }, {}, "" },
        // "Buscar" waits for a complete rule.
        { "advanced search", [](AppState &s) { return sheet(s, SheetKind::advancedSearch); },
            { "Buscar" }, "" },
        { "preselection", [](AppState &s) { return sheet(s, SheetKind::preselect); }, { "start" },
            "start" },
        { "people", [](AppState &s) { return sheet(s, SheetKind::people); }, { "showPhotosButton" },
            "" },
        { "disk catalogue", [](AppState &s) { return sheet(s, SheetKind::catalog); }, {}, "" },
        { "crop", [](AppState &s) { return sheet(s, SheetKind::crop); }, { "cropApply" },
            "cropApply" },
        { "contact sheet", [](AppState &s) { return sheet(s, SheetKind::contactSheet); },
            { "contactCreate" }, "contactCreate" },
        { "map", [](AppState &s) { return sheet(s, SheetKind::map); }, {}, "" },
        { "camera", [](AppState &s) { return sheet(s, SheetKind::camera); }, { "Cerrar" },
            "Cerrar" },
        { "taste", [](AppState &s) { return sheet(s, SheetKind::taste); }, {}, "" },
        // Prompts made as alerts: their first button takes Return.
        { "folder name prompt",
            [&folderName](AppState &) {
                return FolderPrompts::askName(
                    folderName, [](const std::optional<QString> &) {}, nullptr);
            },
            { "Crear" }, "Crear" },
        { "other file rename prompt",
            [&other](AppState &) {
                return OtherFileCellMenu::askNewName(
                    other, [](const QString &) {}, nullptr);
            },
            { "Renombrar" }, "Renombrar" },
    };
    for (const WindowCase &window : windows) {
        SCOPED_TRACE(window.name);
        QPointer<QDialog> dialog = window.make(*m_state);
        ASSERT_TRUE(dialog);
        dialog->resize(dialog->sizeHint().expandedTo(QSize(900, 600)));
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data()));
        for (QWidget *target : returnTargets(*dialog)) {
            for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
                SCOPED_TRACE(describe(*target).toStdString()
                    + (key == Qt::Key_Enter ? ", keypad Enter" : ", Return"));
                const PressWatch watch(*dialog);
                if (target != dialog)
                    target->setFocus();
                QTest::keyClick(
                    target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                const QStringList pressed = watch.pressed();
                EXPECT_LE(pressed.size(), 1) << pressed.join(QStringLiteral(", ")).toStdString();
                for (const QString &name : pressed)
                    EXPECT_TRUE(isReturnButton(window, name)) << name.toStdString();
                if (target == dialog) {
                    EXPECT_EQ(
                        pressed.value(0).toStdString(), window.pressedFromTheWindow.toStdString());
                }
            }
        }
        delete dialog.data();
    }
}

TEST(DialogButtons, AProminentButtonLooksLikeTheDefaultOneButReturnLeavesIt)
{
    QDialog dialog;
    auto *plain = new QPushButton(QStringLiteral("Guardar"), &dialog);
    auto *prominent = new QPushButton(QStringLiteral("Guardar"), &dialog);
    auto *given = new QPushButton(QStringLiteral("Guardar"), &dialog);
    DialogButtons::prominent(*prominent);
    DialogButtons::takesReturn(*given);
    DialogButtons::keepReturnRule(dialog);
    // No focus frame on any of them, so that only the look of the button differs.
    for (QPushButton *button : { plain, prominent, given }) {
        button->setFixedSize(120, 30);
        button->setFocusPolicy(Qt::NoFocus);
    }
    dialog.resize(400, 100);
    dialog.show();
    EXPECT_FALSE(prominent->isDefault());
    EXPECT_FALSE(prominent->autoDefault());
    EXPECT_TRUE(given->isDefault());
    EXPECT_EQ(DialogButtons::returnButton(dialog), given);

    const auto picture = [](QPushButton *button) {
        QImage image(button->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        button->render(&image);
        return image;
    };
    // Drawn as the default button is, not as a plain one; disabled, as any disabled one.
    EXPECT_EQ(picture(prominent), picture(given));
    EXPECT_NE(picture(prominent), picture(plain));
    // Both filled with the accent beside the text (the style shades it a little), where a
    // plain button is grey: the window's main action stands out.
    const QColor accent = accentColor();
    for (QPushButton *button : { prominent, given }) {
        const QColor fill = picture(button).pixelColor(10, button->height() / 2);
        EXPECT_LT(std::abs(fill.hsvHue() - accent.hsvHue()), 8) << fill.name().toStdString();
        EXPECT_GT(fill.hsvSaturationF(), 0.4) << fill.name().toStdString();
    }
    EXPECT_LT(picture(plain).pixelColor(10, plain->height() / 2).hsvSaturationF(), 0.1);
    given->setEnabled(false);
    prominent->setEnabled(false);
    plain->setEnabled(false);
    EXPECT_EQ(picture(prominent), picture(plain));
    given->setEnabled(true);
    prominent->setEnabled(true);

    // Return presses the button given it; without one, nothing.
    int givenClicks = 0;
    int prominentClicks = 0;
    QObject::connect(given, &QPushButton::clicked, [&givenClicks] { ++givenClicks; });
    QObject::connect(prominent, &QPushButton::clicked, [&prominentClicks] { ++prominentClicks; });
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(givenClicks, 1);
    given->hide();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(givenClicks, 1);
    EXPECT_EQ(prominentClicks, 0);
    EXPECT_EQ(DialogButtons::returnButton(dialog), nullptr);
}

} // namespace
