/*
 * Tests the widgets that show the speed meter: the overlay line, the same overlay inside the info
 * bar, and the report view with its buttons. A test feeds the meter a move and a sharp display,
 * then reads the widgets' labels, fonts and visibility. Both the overlay and the report's checkbox
 * follow one stored setting, "perfHUD", which decides whether the line is seen but not whether it
 * is computed. The info bar test goes through the application's shared meter and has to reset it;
 * the others build their own meter with a clock moved by hand.
 */
#include "imaging/PerfMeter.h"
#include "imaging/PerfStats.h"
#include "views/preview/PerfHUD.h"
#include "imaging/ui/PerfReportView.h"
#include "platform/prefs/Preferences.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"
#include "views/preview/InfoBar.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"

#include "PipelineTestSupport.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Searches the whole tree below the parent for an exact text and returns null if there is none.
// The text of the copy button changes when it is clicked, so look it up before that and keep the
// pointer.
QPushButton *button(const QWidget &parent, const QString &text)
{
    for (QPushButton *candidate : parent.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Moves to a photo and shows its sharp preview `ms` later.
void showSharp(PerfMeter &meter, double &clock, const QString &url, double ms)
{
    // The clock passed in must be the variable that the meter's clock reads, or the time shown
    // would not be `ms`. The events are drained so that the line is already published on return.
    meter.markNavigation(url, false);
    clock += ms;
    meter.markShown(url, true);
    drainPostedEvents();
}

} // namespace

TEST(PerfWidgets, TheOverlayShowsTheMetersLineOnlyWhileTheSettingIsOn)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    PerfStats stats;
    PerfMeter meter(stats);
    double clock = 10;
    meter.setClock([&clock] { return clock / 1000.0; });

    QWidget bar;
    auto *layout = new QVBoxLayout(&bar);
    auto *hud = new PerfHUD(meter, preferences, &bar);
    layout->addWidget(hud);
    bar.show();
    EXPECT_TRUE(hud->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Off: never shown, even with a line.
    showSharp(meter, clock, QStringLiteral("/a.jpg"), 42);
    // Hidden, yet the text is up to date: the overlay keeps following the meter, so it has the
    // right line the moment the setting goes on.
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->text(), QStringLiteral("42 ms · cargada"));

    // On: shown while the meter has a line.
    preferences.setValue(QStringLiteral("perfHUD"), true);
    // No events are drained here: the overlay reacts to the changed setting during the call.
    EXPECT_TRUE(hud->isVisible());
    meter.resetSamples();
    // An empty line hides the overlay even though the setting is still on.
    EXPECT_FALSE(hud->isVisible());
    showSharp(meter, clock, QStringLiteral("/b.jpg"), 7);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->text(), QStringLiteral("7 ms · cargada"));
    const QList<QLabel *> labels = hud->findChildren<QLabel *>();
    // Guards the two lookups by index that follow: the symbol is first, the line second.
    ASSERT_EQ(labels.size(), 2);
    // The speedometer of the one symbol table, in the symbol font.
    EXPECT_EQ(labels.at(0)->text(), Symbol::glyph(QStringLiteral("speedometer")));
    EXPECT_FALSE(labels.at(0)->text().isEmpty());
    EXPECT_EQ(labels.at(0)->font().family(), Symbol::font(11).family());
    // 11.5 points, symbol and line alike.
    EXPECT_EQ(labels.at(0)->font().pointSizeF(), 11.5);
    EXPECT_EQ(labels.at(1)->font().pointSizeF(), 11.5);
    EXPECT_EQ(labels.at(1)->font().weight(), QFont::Medium);
    // The line in the UI font, whose digits keep one width.
    EXPECT_EQ(QFontInfo(labels.at(1)->font()).family(), QFontInfo(QApplication::font()).family());
    EXPECT_TRUE(EqualDigits::holds(labels.at(1)->font()));

    preferences.setValue(QStringLiteral("perfHUD"), false);
    EXPECT_FALSE(hud->isVisible());
}

TEST(PerfWidgets, InTheInfoBarTheOverlaysLineIsNoLargerThanTheBarsTexts)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    preferences.setValue(QStringLiteral("perfHUD"), true);
    // The bar is given the preferences but no meter, so its overlay gets its line from the shared
    // one, which is fed before the bar is built.
    PerfMeter &meter = PerfMeter::shared();
    meter.markNavigation(QStringLiteral("/fotos/a.jpg"), false);
    meter.markShown(QStringLiteral("/fotos/a.jpg"), true);
    drainPostedEvents();
    ASSERT_FALSE(meter.hud().isEmpty());

    ScannedItem item;
    item.url = QStringLiteral("/fotos/a.jpg");
    item.previewURL = item.url;
    item.files = { item.url };
    item.badge = QStringLiteral("JPG");
    InfoBar bar(preferences);
    // The photo must be the one the meter has just timed, and its file name is the text by which
    // the bar's own label is found below.
    bar.setPhoto(Photo::make(item), 0, 3, true);
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    auto *hud = bar.findChild<PerfHUD *>();
    ASSERT_TRUE(hud);
    ASSERT_TRUE(hud->isVisible());
    // Found by its text, because the overlay also holds the symbol's label. With no match the
    // pointer stays null and the check below stops the test.
    QLabel *line = nullptr;
    for (QLabel *label : hud->findChildren<QLabel *>()) {
        if (label->text() == meter.hud())
            line = label;
    }
    ASSERT_TRUE(line);
    QLabel *name = nullptr;
    for (QLabel *label : bar.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("a.jpg"))
            name = label;
    }
    ASSERT_TRUE(name);
    // The bar's texts are 12 points, the overlay's 11.5.
    EXPECT_EQ(name->font().pointSizeF(), 12);
    EXPECT_EQ(line->font().pointSizeF(), 11.5);
    // The shared meter lives on after this test; its line and samples must not reach the next one.
    meter.resetSamples();
}

TEST(PerfWidgets, TheReportViewShowsCopiesAndStartsFromZero)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    PerfStats stats;
    PerfMeter meter(stats);
    double clock = 10;
    meter.setClock([&clock] { return clock / 1000.0; });
    // Data for the report's sections before the view exists: one preview, one thumbnail, and one
    // sharp display after 70 ms.
    stats.recordPreview(QStringLiteral("/a.jpg"), QStringLiteral("JPEG"), 55);
    stats.recordThumb(false, 12);
    showSharp(meter, clock, QStringLiteral("/a.jpg"), 70);

    PerfReportView view(meter, preferences);
    auto *toggle = view.findChild<QCheckBox *>();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(),
        QStringLiteral("Mostrar el tiempo de cada imagen en la vista grande (Ctrl+Alt+P)"));
    EXPECT_FALSE(toggle->isChecked());
    QPushButton *copy = button(view, QStringLiteral("Copiar informe"));
    QPushButton *reset = button(view, QStringLiteral("Empezar de cero"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(reset);
    auto *area = view.findChild<QPlainTextEdit *>();
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_EQ(area->height(), 190);
    EXPECT_TRUE(area->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(area->font().pointSizeF(), 11.5);
    // Asks for the resolved font: the report must really be drawn in fixed pitch, not just have
    // requested it.
    EXPECT_TRUE(QFontInfo(area->font()).fixedPitch());

    // On screen, the report is there at once.
    EXPECT_TRUE(view.text().isEmpty());
    // The text was empty until now: the report is made when the view is shown, not when it is
    // built.
    view.show();
    // Its items stand at the view's leading edge, lined up with the section around it.
    for (QWidget *item :
        { static_cast<QWidget *>(toggle), area->parentWidget(), static_cast<QWidget *>(copy) }) {
        // Measured in the view's own coordinates, as the items may sit inside nested widgets. For
        // the text area it is the parent around it that must line up.
        EXPECT_EQ(item->mapTo(&view, QPoint(0, 0)).x(), 0);
    }
    EXPECT_EQ(toggle->mapTo(&view, QPoint(0, 0)).y(), 0);
    EXPECT_TRUE(view.text().startsWith(QStringLiteral("KAVLO · medidor de velocidad\n\n")));
    EXPECT_TRUE(view.text().contains(QStringLiteral("  JPEG: mediana 55 ms")));
    EXPECT_TRUE(view.text().contains(QStringLiteral("  Hasta verse nítida: mediana 70 ms")));

    // The toggle is the stored setting.
    toggle->click();
    // The binding works both ways: a click writes the setting, and a change of the setting from
    // elsewhere unchecks the box.
    EXPECT_EQ(preferences.boolValue(QStringLiteral("perfHUD")), true);
    preferences.setValue(QStringLiteral("perfHUD"), false);
    EXPECT_FALSE(toggle->isChecked());

    // The copy is a fresh report, and the button says so from then on.
    stats.recordPreview(QStringLiteral("/b.heic"), QStringLiteral("HEIC"), 31);
    // The HEIC sample came after the view was shown, so finding it in the clipboard proves that
    // the report was made anew by the click.
    copy->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("KAVLO · medidor de velocidad")));
    EXPECT_TRUE(copied.contains(QStringLiteral("  HEIC: mediana 31 ms")));
    EXPECT_EQ(copy->text(), QStringLiteral("Copiado"));
    EXPECT_TRUE(view.copied());

    // From zero: the meter's samples and the store, and the overlay's line, are gone.
    ASSERT_FALSE(meter.hud().isEmpty());
    // The button clears the meter and the store together; clearing one alone would leave old
    // figures in some section of the report.
    reset->click();
    EXPECT_TRUE(meter.hud().isEmpty());
    EXPECT_TRUE(meter.sharp().isEmpty());
    EXPECT_TRUE(stats.snapshot().preview.isEmpty());
    const QStringList lines = view.text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines.at(3), QStringLiteral("  Hasta verse nítida: sin datos"));
    EXPECT_EQ(lines.at(6), QStringLiteral("  sin datos"));
    EXPECT_EQ(lines.at(9), QStringLiteral("  sin datos"));
    // Just the start is compared, since the values after it come from the current settings and not
    // from this test.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Ajustes: vista previa ")));
    // Starting from zero does not give the copy button its first text back.
    EXPECT_EQ(copy->text(), QStringLiteral("Copiado"));
}
