/*
 * Builds the backup settings pane over a BackupCenter and a temporary preferences file and checks
 * what a user sees: texts, enabled buttons, sizes, colours and positions. The tests change a
 * preference or click a button, wait in the event loop for the copiesRefilled signal or for a
 * condition, and then read the widgets. Widgets are found by object name or by their Spanish text,
 * so renaming or rewording one in the pane means changing it here too. Loops over found widgets
 * are mostly backed by a count or a null check, so that finding nothing does not pass.
 */
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "settings/BackupCenter.h"
#include "settings/ui/BackupSettings.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/SettingsHeader.h"
#include "views/common/SSection.h"
#include "views/common/SymbolDrawing.h"

#include "support/DesktopFont.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns a marker for a label that is not there, so the comparison fails with a readable text
// instead of dereferencing a null pointer.
QString labelText(const QWidget &pane, const char *name)
{
    const auto *label = pane.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

// Goes from a pane with no folder chosen to one with two copies, reading the same rows before and
// after.
TEST(BackupSettingsPane, ShowsTheFolderTheCopiesAndTheOptions)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    // Declared after the objects it is given, so it is destroyed before them when the test ends.
    BackupSettings pane(center, preferences);
    // Showing the pane starts the first refill, so the spy has to be listening before that.
    QSignalSpy refilled(&pane, &BackupSettings::copiesRefilled);

    pane.show();
    ASSERT_TRUE(refilled.wait(10000));
    EXPECT_EQ(labelText(pane, "folder"), QStringLiteral("Elige una carpeta para las copias"));
    EXPECT_EQ(labelText(pane, "lastCopy"), QStringLiteral("Aún ninguna"));
    EXPECT_EQ(labelText(pane, "kept"), QStringLiteral("0 de 10 (se borran las más antiguas)"));
    // There is nowhere to put a copy until a folder is chosen, so the button is off.
    EXPECT_FALSE(pane.findChild<QPushButton *>(QStringLiteral("copyNow"))->isEnabled());

    // The people option changes its row at once.
    EXPECT_EQ(labelText(pane, "peopleText"),
        QStringLiteral("Los nombres y las caras que Kavlo ya reconoce."));
    pane.findChild<QCheckBox *>(QStringLiteral("people"))->setChecked(false);
    // Unticking the box writes the preference by itself, with no separate step to save it.
    EXPECT_EQ(preferences.boolValue(QStringLiteral("backup.people")), false);
    EXPECT_EQ(labelText(pane, "peopleText"), QStringLiteral("No se guardan."));

    // A chosen folder with two copies and a file that is none.
    dir.write(QStringLiteral("copias/Kavlo copia 2026-01-01 0800.zip"), "z");
    dir.write(QStringLiteral("copias/Kavlo copia 2026-01-02 0800.zip"), "z");
    // A zip named like a copy counts whatever it contains, here a single letter, while this file
    // must not appear in the count of two.
    dir.write(QStringLiteral("copias/notas.txt"), "z");
    preferences.setValue(QStringLiteral("backup.folder"), dir.filePath(QStringLiteral("copias")));
    // Seconds since the epoch: 1767254400 is 08:00 UTC on 1 January 2026, which is why the row
    // must mention 2026.
    preferences.setValue(QStringLiteral("backup.lastAuto"), 1767254400.0);
    preferences.setValue(QStringLiteral("backup.lastSize"), 2048);
    // The test asks for the refill itself after setting the preferences. The wait counts only
    // signals that arrive after it begins, so the refill has to end in the event loop and not
    // inside this call.
    pane.refillCopies();
    ASSERT_TRUE(refilled.wait(10000));
    // The row shows the folder's own name and not its whole path.
    EXPECT_EQ(labelText(pane, "folder"), QStringLiteral("copias"));
    EXPECT_EQ(labelText(pane, "kept"), QStringLiteral("2 de 10 (se borran las más antiguas)"));
    ASSERT_EQ(pane.copies().size(), 2);
    // The newest copy comes first, although it was written second here.
    EXPECT_TRUE(pane.copies().first().endsWith(QStringLiteral("2026-01-02 0800.zip")));
    EXPECT_TRUE(labelText(pane, "lastCopy").endsWith(QStringLiteral(" · 2 KB")))
        << labelText(pane, "lastCopy").toStdString();
    EXPECT_TRUE(labelText(pane, "lastCopy").contains(QStringLiteral("2026")))
        << labelText(pane, "lastCopy").toStdString();
    EXPECT_TRUE(pane.findChild<QPushButton *>(QStringLiteral("copyNow"))->isEnabled());
}

// Writes a series of sizes into the preferences and reads the end of the last copy's row for each.
// The pane is never shown, so refillCopies has to work on a hidden pane too.
TEST(BackupSettingsPane, TheLastCopysSizeIsWrittenInTheUnitsOfTheFileSizes)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    QSignalSpy refilled(&pane, &BackupSettings::copiesRefilled);
    preferences.setValue(QStringLiteral("backup.folder"), dir.mkdir(QStringLiteral("copias")));
    // With a time for the last copy the row shows a date and a size, and no longer says that there
    // is none.
    preferences.setValue(QStringLiteral("backup.lastAuto"), 1767254400.0);
    // Units go up in steps of 1000, with no decimals for KB, one for MB, two for GB and a decimal
    // comma. 999499 rounds to 999 KB, but 999500 would round to 1000 KB and so moves on to 1 MB. A
    // single byte is written in the singular.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = { { 0, "0 bytes" }, { 1, "1 byte" }, { 999, "999 bytes" }, { 1500, "2 KB" },
        { 999'499, "999 KB" }, { 999'500, "1 MB" }, { 2'500'000, "2,5 MB" },
        { 93'900'000, "93,9 MB" }, { 1'234'567'890, "1,23 GB" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        preferences.setValue(QStringLiteral("backup.lastSize"), c.bytes);
        pane.refillCopies();
        ASSERT_TRUE(refilled.wait(10000));
        const QString shown = labelText(pane, "lastCopy");
        // Only the end is compared, because the row begins with the date.
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" · ") + QString::fromUtf8(c.text)))
            << shown.toStdString();
    }
}

// Makes both ways of showing a folder fail and expects the pane to explain it in its message.
TEST(BackupSettingsPane, ARevealThatNothingCanShowSaysSoUnderTheButtons)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    preferences.setValue(QStringLiteral("backup.folder"), dir.filePath(QStringLiteral("copias")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    // No file manager on the bus and nothing that opens folders.
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    // Returning false tells Workspace that the folder could not be opened.
    Workspace::shared().setFolderOpenerForTesting([](const QString &) { return false; });
    // Workspace::shared() outlives the test, so both replacements must be undone. The guard does
    // it even when an assertion returns early.
    const auto restore = qScopeGuard([] {
        Workspace::shared().setBusConnectionForTesting({});
        Workspace::shared().setFolderOpenerForTesting({});
    });
    QPushButton *reveal = nullptr;
    // The button is picked by the text the user reads.
    for (QPushButton *button : pane.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Ver las copias"))
            reveal = button;
    }
    ASSERT_TRUE(reveal);
    reveal->click();
    const QString failed
        = QStringLiteral("No se pudo mostrar en el gestor de archivos: no se encuentra ninguno");
    // The answer is not there when click() returns, so the event loop runs until the message
    // appears, for at most 20 seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&pane, &failed] { return labelText(pane, "message") == failed; }, 20000))
        << labelText(pane, "message").toStdString();
}

// A copy saved where the user chose is made even when no file manager can show it: the
// message says so first, and only then that the copy cannot be shown.
TEST(BackupSettingsPane, ASavedCopyThatCannotBeShownSaysFirstThatItIsMade)
{
    // Drives the whole path of "Guardar copia…": the click, the file dialog, the copy itself and
    // the attempt to show it.
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    Workspace::shared().setFolderOpenerForTesting([](const QString &) { return false; });
    const auto restore = qScopeGuard([] {
        Workspace::shared().setBusConnectionForTesting({});
        Workspace::shared().setFolderOpenerForTesting({});
    });
    pane.show();
    QPushButton *save = nullptr;
    for (QPushButton *button : pane.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Guardar copia…"))
            save = button;
    }
    ASSERT_TRUE(save);
    // The click has to return while the dialog is open, as the code that fills it in comes after.
    // A dialog that blocked here would stop the test.
    save->click();
    QFileDialog *dialog = nullptr;
    // The dialog is a window of its own, so it is looked for among the top-level widgets at each
    // turn until a visible one appears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&dialog] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<QFileDialog *>(window); found && found->isVisible())
                    dialog = found;
            }
            return dialog != nullptr;
        },
        10000));
    const QString file = dir.filePath(QStringLiteral("Mi copia.zip"));
    dialog->selectFile(file);
    // As the dialog's own button does (QFileDialog keeps accept() to itself).
    static_cast<QDialog *>(dialog)->accept();

    const QString failed
        = QStringLiteral("No se pudo mostrar en el gestor de archivos: no se encuentra ninguno");
    // Waits for the end of the message, since the failure to show the copy is its last part and
    // comes after the copy is written.
    ASSERT_TRUE(QTest::qWaitFor(
        [&pane, &failed] { return labelText(pane, "message").endsWith(failed); }, 30000))
        << labelText(pane, "message").toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
    const QStringList lines = labelText(pane, "message").split(QLatin1Char('\n'));
    // One line says that the copy is made and the other that it cannot be shown.
    ASSERT_EQ(lines.size(), 2) << labelText(pane, "message").toStdString();
    // Only the beginning is compared, which leaves room for more text after the file name.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Copia hecha: Mi copia.zip")))
        << lines.first().toStdString();
    EXPECT_EQ(lines.last(), failed);
}

// While a copy runs, the buttons that would start another run are off, "Ver las copias" stays
// on and a small spinner turns beside the buttons; once the copy is done the spinner goes and
// the buttons come back.
TEST(BackupSettingsPane, WhileACopyRunsASmallSpinnerTurnsAndOnlyTheRunButtonsAreOff)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    // With a folder already chosen the run buttons are on at the start, so their going off can be
    // put down to the run.
    preferences.setValue(QStringLiteral("backup.folder"), dir.mkdir(QStringLiteral("copias")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    pane.show();
    // Returns null for a text that no button has. All four results are asserted together before
    // they are used.
    const auto button = [&pane](const QString &text) -> QPushButton * {
        for (QPushButton *candidate : pane.findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    };
    QPushButton *copyNow = button(QStringLiteral("Hacer copia ahora"));
    QPushButton *reveal = button(QStringLiteral("Ver las copias"));
    QPushButton *save = button(QStringLiteral("Guardar copia…"));
    QPushButton *restore = button(QStringLiteral("Recuperar copia…"));
    ASSERT_TRUE(copyNow && reveal && save && restore);
    const auto *spinner = pane.findChild<BusySpinner *>(QStringLiteral("busy"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_LE(spinner->width(), 20);
    EXPECT_LE(spinner->height(), 20);
    // Hidden while nothing runs, so its appearance in the first snapshot means something.
    EXPECT_FALSE(spinner->isVisible());

    // The state of the pane at one moment of the run. The short-lived middle state is recorded as
    // it happens, because polling could miss it.
    struct Seen
    {
        bool spinner, copyNow, reveal, save, restore;
    };
    QList<Seen> seen;
    // Connected after the pane's own handler, so it sees the pane as the run left it.
    QObject::connect(&center, &BackupCenter::workingChanged, &pane, [&](bool) {
        // Runs once when the work starts and once when it ends, so the first snapshot is of the
        // running pane and the second of the finished one. The signal's own argument is not
        // needed.
        seen.append({ spinner->isVisible(), copyNow->isEnabled(), reveal->isEnabled(),
            save->isEnabled(), restore->isEnabled() });
    });
    copyNow->click();
    // The second snapshot means the run is over. A copy that never ended would fail here after 60
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen.size() == 2; }, 60000));
    SCOPED_TRACE(center.lastMessage().toStdString());
    // During the run the spinner shows and three buttons are off, but the one that only looks at
    // the copies stays on.
    EXPECT_TRUE(seen[0].spinner);
    EXPECT_FALSE(seen[0].copyNow);
    EXPECT_TRUE(seen[0].reveal);
    EXPECT_FALSE(seen[0].save);
    EXPECT_FALSE(seen[0].restore);
    // Afterwards everything is back as it was before the click.
    EXPECT_FALSE(seen[1].spinner);
    EXPECT_TRUE(seen[1].copyNow);
    EXPECT_TRUE(seen[1].reveal);
    EXPECT_TRUE(seen[1].save);
    EXPECT_TRUE(seen[1].restore);
}

// A long folder name stays on one line, shortened in its middle: both of its ends stay in sight
// and the pane does not grow with it.
TEST(BackupSettingsPane, ALongFolderNameIsShortenedInItsMiddle)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    QSignalSpy refilled(&pane, &BackupSettings::copiesRefilled);
    // 241 characters in all, far too long for the pane but still within the 255 bytes that common
    // file systems allow for a name. The two ends differ, so each can be recognised in the
    // shortened text.
    const QString name = QStringLiteral("Inicio de las copias ") + QString(200, QLatin1Char('x'))
        + QStringLiteral(" final de las copias");
    preferences.setValue(QStringLiteral("backup.folder"), dir.mkdir(name));
    pane.resize(520, 700);
    pane.show();
    ASSERT_TRUE(refilled.wait(10000));
    const auto *folder = pane.findChild<ElidedLabel *>(QStringLiteral("folder"));
    ASSERT_NE(folder, nullptr);
    // text() still gives the full name, while shown() further down gives what fits on the line.
    EXPECT_EQ(folder->text(), name);
    EXPECT_FALSE(folder->wordWrap());
    // The label must be willing to get narrow. If it asked for the width of its text, the layout
    // would widen the pane instead of shortening the name.
    EXPECT_LT(folder->minimumSizeHint().width(), 100);
    EXPECT_LE(pane.minimumSizeHint().width(), 700);
    const QString shown = folder->shown();
    EXPECT_NE(shown, name);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Inicio"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("copias"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
}

// The explanatory rows' titles are 13 points, semibold, whatever size the desktop's own font
// has: no larger than the titles of the sections that hold them, and their texts under them
// smaller.
TEST(BackupSettingsPane, RowTitlesAreThirteenPointsSemibold)
{
    // A title that took its size from the desktop would come out at 20 points. The font is set
    // before the pane is built, because widgets take it up as they are made.
    const ScopedDesktopFont largeFont([](QFont &font) { font.setPointSizeF(20); });

    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    const QStringList titles { QStringLiteral("Preferencias"), QStringLiteral("Plantillas"),
        QStringLiteral("Servidores FTP"), QStringLiteral("Catálogo de discos"),
        QStringLiteral("Personas"), QStringLiteral("No hace falta copiar"),
        QStringLiteral("Antes de formatear o cambiar de ordenador"),
        QStringLiteral("Al actualizar Kavlo no hace falta") };
    QStringList seen;
    // Goes through every label and keeps those whose text is one of the titles, so the rows need
    // no object names.
    for (const QLabel *label : pane.findChildren<QLabel *>()) {
        if (!titles.contains(label->text()))
            continue;
        seen.append(label->text());
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 13.0);
        EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    }
    // A title that was reworded or removed would simply be skipped by the loop. The count is what
    // catches it, and the failure lists those that were found.
    EXPECT_EQ(seen.size(), titles.size()) << seen.join(u',').toStdString();
    const auto *people = pane.findChild<QLabel *>(QStringLiteral("peopleText"));
    ASSERT_NE(people, nullptr);
    // QFontInfo gives the size really used, in points even for a font set in pixels, for which
    // QFont itself reports -1.
    EXPECT_LT(QFontInfo(people->font()).pointSizeF(), 13.0);
    const QList<SettingsHeader *> headers = pane.findChildren<SettingsHeader *>();
    ASSERT_FALSE(headers.isEmpty());
    for (const SettingsHeader *header : headers) {
        SCOPED_TRACE(header->title().toStdString());
        // Together with the 13 points of the rows this keeps a row's title from being larger than
        // the title above it.
        EXPECT_GE(QFontInfo(header->titleLabel()->font()).pointSizeF(), 13.0);
    }
}

// The explanatory rows' symbols are 14 points tall, drawn at the screen's size for them, in
// their 22-wide column.
TEST(BackupSettingsPane, RowSymbolsAreFourteenPoints)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    int symbols = 0;
    for (const QLabel *label : pane.findChildren<QLabel *>()) {
        const QPixmap pixmap = label->pixmap();
        // A symbol is recognised by having a picture and a width fixed at 22. Other labels are
        // passed over.
        if (pixmap.isNull() || label->minimumWidth() != 22 || label->maximumWidth() != 22)
            continue;
        ++symbols;
        // The size is compared without the screen's scale factor, so the check holds on a
        // high-density display too. SymbolDrawing::pixels turns the 14 points into pixels in the
        // same way for both sides.
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(),
            QSize(SymbolDrawing::pixels(14), SymbolDrawing::pixels(14)));
    }
    // At least as many symbols as the eight row titles checked above, so the loop cannot pass by
    // finding none.
    EXPECT_GE(symbols, 8);
}

// The pane opens with a section of its own whose paragraph says what a copy is; that paragraph
// and the texts of the explanatory rows are at the callout size, between the hints' caption and
// the rows' titles, whatever size the desktop's own font has.
TEST(BackupSettingsPane, TheExplanationsAreAtTheCalloutSize)
{
    // Set in pixels this time. Such a font has no point size, so a text size worked out from the
    // desktop font's points would come out wrong here.
    const ScopedDesktopFont largeFont([](QFont &font) { font.setPixelSize(17); });

    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);

    const QList<SSection *> sections = pane.findChildren<SSection *>();
    ASSERT_FALSE(sections.isEmpty());
    // Children are listed in the order they were added, which makes this the section at the top.
    const SSection *first = sections.first();
    EXPECT_EQ(first->header()->title(), QStringLiteral("Copia de seguridad"));
    EXPECT_EQ(first->header()->symbol(), QStringLiteral("arrow.clockwise.icloud.fill"));
    const auto *about = pane.findChild<QLabel *>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    // The paragraph is the section's whole content, not one row among others.
    EXPECT_EQ(first->content(), about);
    EXPECT_TRUE(about->text().startsWith(QStringLiteral("Kavlo guarda en un solo archivo")));

    // The texts are long, so each is recognised by its first words. The first is the opening
    // paragraph and the others belong to the explanatory rows.
    const QStringList beginnings { QStringLiteral("Kavlo guarda en un solo archivo"),
        QStringLiteral("Todo lo de Ajustes, columnas"), QStringLiteral("IPTC, exportación"),
        QStringLiteral("Los nombres y las caras"), QStringLiteral("Sin las miniaturas"),
        QStringLiteral("Colores, estrellas, giros"), QStringLiteral("Es el caso importante"),
        QStringLiteral("Sustituir la app no borra nada") };
    for (const QString &beginning : beginnings) {
        SCOPED_TRACE(beginning.toStdString());
        const QLabel *found = nullptr;
        for (const QLabel *label : pane.findChildren<QLabel *>()) {
            if (label->text().startsWith(beginning))
                found = label;
        }
        ASSERT_NE(found, nullptr);
        // 12 points lies between the 10 of the hints and the 13 of the rows' titles.
        EXPECT_DOUBLE_EQ(found->font().pointSizeF(), 12.0);
    }
    for (const Hint *hint : pane.findChildren<Hint *>())
        EXPECT_DOUBLE_EQ(hint->font().pointSizeF(), 10.0);
    // The outcome of the last copy is at the hints' caption size too.
    const auto *message = pane.findChild<QLabel *>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_DOUBLE_EQ(message->font().pointSizeF(), 10.0);
}

// The pane's grey texts and the grey symbols of the rows that need no action are in the secondary
// text colour of every other settings pane, not in the fainter grey of a field's placeholder.
TEST(BackupSettingsPane, GreyTextsAndSymbolsAreInTheSecondaryTextColour)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    const QColor secondary = secondaryTextColor();

    const char *const names[] = { "lastCopy", "kept", "message", "peopleText" };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const auto *label = pane.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        // Each label is asked for the colour of the role it draws its text with. The names include
        // the alpha, so a grey that differs only in its transparency fails too.
        EXPECT_EQ(
            label->palette().color(label->foregroundRole()).name(QColor::HexArgb).toStdString(),
            secondary.name(QColor::HexArgb).toStdString());
    }

    // The symbol beside a grey row's title is drawn in that colour too: its most opaque pixel.
    const QStringList greyRows { QStringLiteral("No hace falta copiar"),
        QStringLiteral("Al actualizar Kavlo no hace falta") };
    for (const QString &title : greyRows) {
        SCOPED_TRACE(title.toStdString());
        const QLabel *titleLabel = nullptr;
        for (const QLabel *label : pane.findChildren<QLabel *>()) {
            if (label->text() == title)
                titleLabel = label;
        }
        ASSERT_NE(titleLabel, nullptr);
        const QLabel *symbol = nullptr;
        // The search stays within the title's own parent, so the symbol of another row cannot be
        // taken for this one.
        for (const QLabel *label : titleLabel->parentWidget()->findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                symbol = label;
        }
        ASSERT_NE(symbol, nullptr);
        // This format does not multiply the colours by the alpha, so a translucent pixel still
        // gives the colour it was drawn with.
        const QImage image = symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // Starts at alpha 0, so the first pixel with any ink replaces it. Pixels on smoothed edges
        // are fainter than the colour asked for, while the most opaque one lies inside the shape
        // and carries the colour's full alpha.
        QColor inked(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > inked.alpha())
                    inked = pixel;
            }
        }
        EXPECT_EQ(inked.name(QColor::HexArgb).toStdString(),
            secondary.name(QColor::HexArgb).toStdString());
    }
}

// "Dónde", "Última copia" and "Guardadas" are labelled rows as in every other settings pane: the
// name in plain text at the leading edge, the value starting where those panes' values start.
TEST(BackupSettingsPane, ItsLabelledRowsAreThoseOfTheOtherPanes)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    BackupCenter center(preferences);
    BackupSettings pane(center, preferences);
    pane.resize(960, 860);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    QWidget reference;
    auto *referenceValue = new QLabel(QStringLiteral("valor"));
    QWidget *referenceRow = labelledRow(QStringLiteral("Dónde"), referenceValue, &reference);
    // The row is given a size and its window is shown before measuring, because x() means nothing
    // until the layout has run.
    referenceRow->resize(600, referenceRow->sizeHint().height());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    const int valueStart = referenceValue->x();
    // A value at 0 would mean that the row was not laid out, and the comparisons below would be
    // worthless.
    ASSERT_GT(valueStart, 0);

    // Each pair is the text of the row's name and the object name of its value.
    const struct
    {
        const char *label;
        const char *value;
    } rows[] = { { "Dónde", "folder" }, { "Última copia", "lastCopy" }, { "Guardadas", "kept" } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const auto *value = pane.findChild<QLabel *>(QString::fromLatin1(row.value));
        ASSERT_NE(value, nullptr);
        const QLabel *name = nullptr;
        for (const QLabel *label : pane.findChildren<QLabel *>()) {
            if (label->text() == QString::fromUtf8(row.label))
                name = label;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        // The position is relative to the row, so 0 is its leading edge.
        EXPECT_EQ(name->x(), 0);
        // The value, or the row of the folder and its button, starts with the other panes'.
        const QWidget *inRow = value;
        // Positions can be compared only between widgets with the same parent. This climbs from
        // the value until it reaches the one that stands beside the name: for a value placed
        // directly in the row that is the value itself, and for the folder it is the inner row
        // shared with the button.
        while (inRow->parentWidget() != name->parentWidget())
            inRow = inRow->parentWidget();
        EXPECT_EQ(inRow->x(), valueStart);
    }
}
