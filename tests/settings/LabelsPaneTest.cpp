// The labels pane offscreen: what it shows over an empty store (and that it writes nothing), the
// key and value each control writes, the ready-made label texts, the reset of names and colours,
// the storage choice, and the export of the open folder's marks to sidecars, also when a name
// field held the keyboard focus just before the button was pressed.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/ColorClass.h"
#include "marks/XMPLabels.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/LabelSettings.h"

#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace {

// This list starts at label 1, so label n is found at n - 1. The lists of names and colours in
// Appearance are indexed by the label number itself; mixing the two shifts every text by one.
const QStringList kSpanishTexts { QStringLiteral("Rojo"), QStringLiteral("Amarillo"),
    QStringLiteral("Verde"), QStringLiteral("Azul"), QStringLiteral("Morado") };

// Both hints are compared in full, so any change to their wording in the pane must be made here
// too.
const QString kFolderFileHint = QStringLiteral(
    "Un solo archivo oculto por carpeta con todas las marcas: lo más rápido y no llena la carpeta "
    "de archivos. Lightroom y Bridge no lo leen; para ellos usa «Exportar a XMP».");
const QString kXmpHint = QStringLiteral(
    "Un .xmp junto a cada imagen: Lightroom, Bridge y Photo Mechanic lo leen directamente.");

// A photo of a real JPEG in `folder`, with its sidecar's name.
std::shared_ptr<Photo> photoIn(const TempDir &folder, const QString &name)
{
    // Writes an actual image file but only names the sidecar. The .xmp does not exist until
    // something exports it, which is what lets the tests detect an export by listing the folder.
    const QString path = folder.filePath(name + QStringLiteral(".jpg"));
    EXPECT_TRUE(FixtureMaker::writeJpeg(path, {}));
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.sidecarURL = folder.filePath(name + QStringLiteral(".xmp"));
    item.files = { path };
    return Photo::make(item);
}

QStringList xmpFiles(const TempDir &folder)
{
    // Sorted by name, so that the result can be compared with a list whatever order the file
    // system returns.
    return QDir(folder.path()).entryList({ QStringLiteral("*.xmp") }, QDir::Files, QDir::Name);
}

// Picks `color` in the picker that label `label`'s well opens.
void pickColor(LabelSettings &pane, int label, const QColor &color)
{
    // The click must return while the picker is still open, for only then can the helper find the
    // dialog among the pane's children and drive it.
    pane.colorWell(label)->click();
    auto *dialog = pane.findChild<QColorDialog *>();
    // ASSERT needs a function that returns nothing, and it leaves only this helper: the calling
    // test goes on and fails at its own checks.
    ASSERT_NE(dialog, nullptr);
    // Without an alpha channel a colour always fits the six hex digits in which it is stored.
    ASSERT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(color);
    dialog->accept();
}

// Replaces a field's text as the user does: select everything, then type (or erase).
void retype(QLineEdit *field, const QString &text)
{
    // Focus is given only in an active window, which is why Session waits for that. It also puts
    // the field into the state that the export tests depend on.
    field->setFocus();
    field->selectAll();
    // Typing an empty text sends no key at all, so erasing needs a Backspace on the selection.
    // Otherwise the first character typed replaces what was selected.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// The return value carries no information. It exists so that the call can initialise a member and
// so run between the construction of two others.
bool seed(Preferences &preferences, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        preferences.setValue(it.key(), it.value());
    return true;
}

// A pane over a private settings store (holding `stored` before anything reads it), shown and
// active.
struct Session
{
    // The seeding takes its place from the order in which the members are declared, not from this
    // list: after the preferences and before the state.
    explicit Session(const QVariantMap &stored = {})
        : seeded(seed(preferences, stored))
    {
        pane.resize(760, 700);
        pane.show();
        pane.activateWindow();
        // The platform activates windows asynchronously. Without this wait a field might not have
        // the focus when the typing starts.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&pane));
    }

    // An absent key and an empty list both come back as an empty list here, so tests that need the
    // difference look at keys().
    QStringList stored(const QString &key) const
    {
        return preferences.stringList(key).value_or(QStringList());
    }

    TempDir settings;
    Preferences preferences { settings.filePath(QStringLiteral("settings.json")) };
    // Its position is what matters. Members are built in the order of declaration, so the stored
    // values are in place before the state, the appearance and the pane read them. Moving this
    // line below any of those would make them start from an empty store.
    bool seeded;
    AppState state { preferences };
    Appearance appearance { preferences };
    LabelSettings pane { state, appearance };
};

} // namespace

TEST(LabelsPane, AnEmptyStoreShowsTheDefaultsAndWritesNothing)
{
    Session session;
    LabelSettings &pane = session.pane;

    for (int label = 1; label <= 8; ++label) {
        SCOPED_TRACE(label);
        // The defaults hold an entry for 0 as well, so the label number is the index without any
        // shift.
        EXPECT_EQ(pane.colorWell(label)->color(),
            Appearance::colorFromHex(Appearance::defaultHexes().at(label)));
        EXPECT_EQ(pane.nameField(label)->text(), Appearance::defaultNames().at(label));
        EXPECT_EQ(pane.nameField(label)->width(), 160);
        if (label <= 5) {
            // Only labels 1 to 5 have a text for other programs. The check for null stops the test
            // here before the field is used.
            ASSERT_NE(pane.adobeField(label), nullptr);
            EXPECT_EQ(pane.adobeField(label)->text(), kSpanishTexts.at(label - 1));
        } else {
            // For labels 6 to 8 the accessor must give null and not an empty field.
            EXPECT_EQ(pane.adobeField(label), nullptr);
        }
    }
    // No row for "no label", nothing beyond 8; the rows 6 to 8 say they stay in Kavlo.
    EXPECT_EQ(pane.colorWell(0), nullptr);
    EXPECT_EQ(pane.colorWell(9), nullptr);
    // Counts the rows by their visible text: labels 6, 7 and 8 make three.
    int kavloOnly = 0;
    for (const QLabel *label : pane.findChildren<QLabel *>())
        kavloOnly += label->text() == QStringLiteral("Solo en Kavlo") ? 1 : 0;
    EXPECT_EQ(kavloOnly, 3);

    QStringList presetTitles;
    // The loop ends at the first index for which there is no button, so a preset added later would
    // appear in the list and fail the comparison.
    for (int i = 0; pane.presetButton(i); ++i)
        presetTitles.append(pane.presetButton(i)->text());
    EXPECT_EQ(presetTitles,
        QStringList({ QStringLiteral("Lightroom en español"), QStringLiteral("Lightroom en inglés"),
            QStringLiteral("Bridge en inglés") }));
    EXPECT_EQ(pane.resetButton()->text(), QStringLiteral("Restaurar colores y nombres"));

    EXPECT_TRUE(pane.storageChoice(MarksStorage::folderFile)->isChecked());
    EXPECT_FALSE(pane.storageChoice(MarksStorage::xmp)->isChecked());
    EXPECT_EQ(pane.storageChoice(MarksStorage::folderFile)->text(),
        QStringLiteral("Un archivo por carpeta (.kavlo.json)"));
    EXPECT_EQ(pane.storageChoice(MarksStorage::xmp)->text(),
        QStringLiteral("Un .xmp junto a cada imagen"));
    EXPECT_EQ(pane.storageHint()->text(), kFolderFileHint);

    // No folder open: nothing to export.
    EXPECT_EQ(
        pane.exportButton()->text(), QStringLiteral("Exportar marcas de la carpeta actual a XMP"));
    EXPECT_FALSE(pane.exportButton()->isEnabled());

    // No key at all is expected, so this covers the state and the appearance built by the session
    // as well as the pane.
    EXPECT_EQ(session.preferences.keys(), QStringList());
}

TEST(LabelsPane, EachControlWritesItsOwnKeyAtOnce)
{
    // An edit stores the complete list and not just the changed entry. The expected values are
    // therefore the defaults with one entry replaced, at index 2 for label 2.
    QStringList renamed = Appearance::defaultNames();
    renamed[2] = QStringLiteral("  Elegida ");
    QStringList cleared = Appearance::defaultNames();
    cleared[3] = QString();
    QStringList recoloured = Appearance::defaultHexes();
    // QColor gives its name in lower case, which would be "#12abcd", so the pane or the appearance
    // has to convert it before storing.
    recoloured[5] = QStringLiteral("#12ABCD");
    QStringList adobeEdited = kSpanishTexts;
    // Label 2 sits at index 1 in this list, as it begins with label 1.
    adobeEdited[1] = QStringLiteral("Second");

    // Each row holds an action, the key it must write and the value expected there. The type of
    // the value decides further down whether it is read back as a text or as a list.
    const struct
    {
        const char *what;
        std::function<void(LabelSettings &)> act;
        QString key;
        QVariant value;
    } cases[] = {
        { "a name, untrimmed",
            [](LabelSettings &pane) { retype(pane.nameField(2), QStringLiteral("  Elegida ")); },
            QStringLiteral("labelNames"), renamed },
        { "a cleared name", [](LabelSettings &pane) { retype(pane.nameField(3), QString()); },
            QStringLiteral("labelNames"), cleared },
        { "a colour, in upper case",
            [](LabelSettings &pane) { pickColor(pane, 5, QColor(0x12, 0xab, 0xcd)); },
            QStringLiteral("labelColors"), recoloured },
        { "a text for Lightroom",
            [](LabelSettings &pane) { retype(pane.adobeField(2), QStringLiteral("Second")); },
            QStringLiteral("adobeLabels"), adobeEdited },
        { "a preset", [](LabelSettings &pane) { pane.presetButton(1)->click(); },
            QStringLiteral("adobeLabels"), adobeLabelPresets().at(1).labels },
        { "the sidecar choice",
            [](LabelSettings &pane) { pane.storageChoice(MarksStorage::xmp)->click(); },
            QStringLiteral("marksStorage"), QStringLiteral("xmp") },
        { "the folder-file choice after the sidecar one",
            [](LabelSettings &pane) {
                // The folder file is already chosen over an empty store, so the other choice comes
                // first to make the second click a real change.
                pane.storageChoice(MarksStorage::xmp)->click();
                pane.storageChoice(MarksStorage::folderFile)->click();
            },
            QStringLiteral("marksStorage"), QStringLiteral("folderFile") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        c.act(session.pane);
        // The session starts with an empty store, so the complete list of keys must be the one
        // this control owns. That also fails if a control writes a neighbour's key.
        EXPECT_EQ(session.preferences.keys(), QStringList { c.key });
        // Lists are stored as lists of texts, the storage choice as a text.
        if (c.value.typeId() == QMetaType::QString)
            EXPECT_EQ(session.preferences.string(c.key), c.value.toString());
        else
            EXPECT_EQ(session.stored(c.key), c.value.toStringList());
    }
}

TEST(LabelsPane, NamesAndColoursGoThroughTheSharedLabels)
{
    Session session;
    LabelSettings &pane = session.pane;

    // An emptied name stays empty in the field, while the shared labels fall back to the built-in
    // name for display.
    retype(pane.nameField(3), QString());
    EXPECT_EQ(pane.nameField(3)->text(), QString());
    EXPECT_EQ(session.appearance.labelName(3), QStringLiteral("Verde"));
    // The store and the field keep the spaces as typed and only reading the name trims them.
    // Trimming while the user types would remove a space before the next word could follow it.
    retype(pane.nameField(4), QStringLiteral(" Cielo "));
    EXPECT_EQ(session.appearance.labelName(4), QStringLiteral("Cielo"));
    EXPECT_EQ(session.stored(QStringLiteral("labelNames")).at(4), QStringLiteral(" Cielo "));

    pickColor(pane, 7, QColor(0x0a, 0x0b, 0x0c));
    // Each channel takes two digits, so 0x0a is written as 0A and the text keeps its full length.
    EXPECT_EQ(session.stored(QStringLiteral("labelColors")).at(7), QStringLiteral("#0A0B0C"));
    EXPECT_EQ(session.appearance.labelColor(7), QColor(0x0a, 0x0b, 0x0c));
    EXPECT_EQ(pane.colorWell(7)->color(), QColor(0x0a, 0x0b, 0x0c));
    // A picker left with Cancel changes nothing.
    pane.colorWell(7)->click();
    auto *dialog = pane.findChild<QColorDialog *>();
    ASSERT_NE(dialog, nullptr);
    // The picker has to open on the colour in use and not on a default one.
    EXPECT_EQ(dialog->currentColor(), QColor(0x0a, 0x0b, 0x0c));
    // The colour is changed before the dialog is rejected, so a pane that stored each change while
    // the picker was open would fail here.
    dialog->setCurrentColor(Qt::white);
    dialog->reject();
    EXPECT_EQ(session.stored(QStringLiteral("labelColors")).at(7), QStringLiteral("#0A0B0C"));

    // A name stored empty shows as an empty field in a new pane; a colour that does not read
    // shows the built-in one.
    QStringList hexes = Appearance::defaultHexes();
    // Chosen to tell two readings apart: as a short form this would be DD3333, while the built-in
    // colour expected below is DB3333. Three digits must count as unreadable and not be expanded.
    hexes[1] = QStringLiteral("#D33");
    session.preferences.setValue(QStringLiteral("labelColors"), hexes);
    // A second appearance over the same store shows what a new start would read. The name of label
    // 3 is still empty from the first step of this test.
    Appearance reread(session.preferences);
    const LabelSettings again(session.state, reread);
    EXPECT_EQ(again.nameField(3)->text(), QString());
    EXPECT_EQ(again.nameField(4)->text(), QStringLiteral(" Cielo "));
    EXPECT_EQ(again.colorWell(1)->color(), QColor(0xDB, 0x33, 0x33));
}

TEST(LabelsPane, TheResetBringsBackNamesAndColoursOnly)
{
    Session session;
    LabelSettings &pane = session.pane;
    // Changes all four things the pane stores, two that the reset must undo and two that it must
    // leave alone.
    retype(pane.nameField(1), QStringLiteral("Fuera"));
    pickColor(pane, 8, QColor(0x11, 0x22, 0x33));
    pane.presetButton(2)->click();
    pane.storageChoice(MarksStorage::xmp)->click();

    pane.resetButton()->click();

    // The reset writes the defaults out in full instead of removing the keys, so both lists are
    // found in the store afterwards.
    EXPECT_EQ(session.stored(QStringLiteral("labelNames")), Appearance::defaultNames());
    EXPECT_EQ(session.stored(QStringLiteral("labelColors")), Appearance::defaultHexes());
    EXPECT_EQ(pane.nameField(1)->text(), QStringLiteral("Rojo"));
    EXPECT_EQ(pane.colorWell(8)->color(), QColor(0x8C, 0x8C, 0x8C));
    EXPECT_EQ(session.stored(QStringLiteral("adobeLabels")), adobeLabelPresets().at(2).labels);
    // The last text of the third preset, read from the field: the reset must not refill these
    // fields either.
    EXPECT_EQ(pane.adobeField(5)->text(), QStringLiteral("To Do"));
    EXPECT_EQ(session.preferences.string(QStringLiteral("marksStorage")), QStringLiteral("xmp"));
    EXPECT_TRUE(pane.storageChoice(MarksStorage::xmp)->isChecked());
}

TEST(LabelsPane, EachPresetFillsTheFieldsAndStoresItsFiveTexts)
{
    for (int index = 0; index < 3; ++index) {
        const AdobeLabelPreset &preset = adobeLabelPresets().at(index);
        SCOPED_TRACE(preset.name.toStdString());
        // Start from other texts, so that every preset changes every field.
        Session session({ { QStringLiteral("adobeLabels"),
            QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                QStringLiteral("d"), QStringLiteral("e") } } });
        // Shows that the seeded texts were read, so the changes seen after the click come from the
        // preset.
        EXPECT_EQ(session.pane.adobeField(1)->text(), QStringLiteral("a"));
        session.pane.presetButton(index)->click();
        EXPECT_EQ(session.stored(QStringLiteral("adobeLabels")), preset.labels);
        // The same five texts are checked in the store, in the pane's own list and in the fields,
        // where label n shows entry n - 1.
        EXPECT_EQ(session.pane.adobeTexts(), preset.labels);
        for (int label = 1; label <= 5; ++label)
            EXPECT_EQ(session.pane.adobeField(label)->text(), preset.labels.at(label - 1));
    }
}

TEST(LabelsPane, StoredTextsOfAnotherCountShowTheFirstPresetUntilTheFirstEdit)
{
    // One text too few and one too many. A list of any length but five cannot be matched to the
    // labels, so none of its texts is used, not even the first ones.
    for (const int count : { 4, 6 }) {
        SCOPED_TRACE(count);
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts.append(QStringLiteral("t%1").arg(i));
        Session session({ { QStringLiteral("adobeLabels"), texts } });
        for (int label = 1; label <= 5; ++label)
            EXPECT_EQ(session.pane.adobeField(label)->text(), kSpanishTexts.at(label - 1));
        // Shown, not repaired.
        EXPECT_EQ(session.stored(QStringLiteral("adobeLabels")).size(), count);

        // The first edit writes the five texts on show with the new one in place, so the stored
        // list goes from 4 or 6 entries to 5 and the old texts are gone.
        retype(session.pane.adobeField(2), QStringLiteral("Gelb"));
        EXPECT_EQ(session.stored(QStringLiteral("adobeLabels")),
            QStringList({ QStringLiteral("Rojo"), QStringLiteral("Gelb"), QStringLiteral("Verde"),
                QStringLiteral("Azul"), QStringLiteral("Morado") }));
    }
}

TEST(LabelsPane, TheStorageChoiceChangesTheHintAndTouchesNoFile)
{
    TempDir folder;
    Session session;
    const std::shared_ptr<Photo> photo = photoIn(folder, QStringLiteral("a"));
    session.state.setPhotos({ photo });
    // Files whose names begin with a dot are listed only with the Hidden flag. The marks file of a
    // folder is one of those, so without the flag its creation would go unnoticed.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

    session.pane.storageChoice(MarksStorage::xmp)->click();
    EXPECT_EQ(session.pane.storageHint()->text(), kXmpHint);
    session.pane.storageChoice(MarksStorage::folderFile)->click();
    EXPECT_EQ(session.pane.storageHint()->text(), kFolderFileHint);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
    // Changing the choice must not start an export or report anything, even with a photo open.
    EXPECT_FALSE(session.state.toast().has_value());

    // A stored value that the marks code reads as the folder file shows as that choice.
    const struct
    {
        QString stored;
        MarksStorage shown;
    } cases[] = {
        { QStringLiteral("xmp"), MarksStorage::xmp },
        { QStringLiteral("folderFile"), MarksStorage::folderFile },
        { QStringLiteral("XMP"), MarksStorage::folderFile },
        { QStringLiteral("sidecar"), MarksStorage::folderFile },
    };
    // Only the exact text "xmp" selects the sidecars; the same word in capitals and an unknown
    // word both show the folder file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const Session stored({ { QStringLiteral("marksStorage"), c.stored } });
        EXPECT_TRUE(stored.pane.storageChoice(c.shown)->isChecked());
        EXPECT_EQ(stored.pane.storageHint()->text(),
            c.shown == MarksStorage::xmp ? kXmpHint : kFolderFileHint);
        // Showing a value must not correct it: the odd spelling is still in the store afterwards.
        EXPECT_EQ(stored.preferences.string(QStringLiteral("marksStorage")), c.stored);
    }
}

TEST(LabelsPane, TheExportButtonFollowsThePhotosOfTheFolder)
{
    TempDir folder;
    Session session;
    EXPECT_FALSE(session.pane.exportButton()->isEnabled());
    // The pane is already open, so the button has to follow the state's photo list, both when it
    // fills and when it empties again.
    session.state.setPhotos({ photoIn(folder, QStringLiteral("a")) });
    EXPECT_TRUE(session.pane.exportButton()->isEnabled());
    session.state.setPhotos({});
    EXPECT_FALSE(session.pane.exportButton()->isEnabled());
}

// The state refuses commands while a text field has the keyboard focus. A press of the export
// button right after typing a name must export all the same, however the button is pressed.
TEST(LabelsPane, TheExportActsRightAfterTypingInANameField)
{
    // Three ways of pressing the button that differ in what happens to the focus. Pressing from
    // code moves no focus at all, so the pane cannot count on the click having taken it from the
    // field.
    const struct
    {
        const char *how;
        std::function<void(QAbstractButton *)> press;
    } cases[] = {
        { "a mouse click",
            [](QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); } },
        { "a mouse click where nothing takes the focus on click",
            [](QAbstractButton *button) {
                // As with a style whose buttons take the focus only from the keyboard: the
                // click leaves it where it was (the scroll area would take it otherwise).
                for (QWidget *widget = button; widget; widget = widget->parentWidget()) {
                    // ClickFocus is one bit of several policies, so it is tested as a bit. The
                    // parents are changed too, because Qt passes a click's focus up to the first
                    // widget that accepts it.
                    if (widget->focusPolicy() & Qt::ClickFocus)
                        widget->setFocusPolicy(Qt::TabFocus);
                }
                QTest::mouseClick(button, Qt::LeftButton);
            } },
        { "a press from code or accessibility", [](QAbstractButton *button) { button->click(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TempDir folder;
        Session session;
        session.state.setPhotos({ photoIn(folder, QStringLiteral("a")) });

        retype(session.pane.nameField(2), QStringLiteral("Ambar"));
        // Both checks are conditions for the test: without the focus in the field and a state that
        // refuses commands, an export would prove nothing.
        ASSERT_TRUE(session.pane.nameField(2)->hasFocus());
        // What would have dropped the press.
        ASSERT_FALSE(session.state.canAct());

        c.press(session.pane.exportButton());
        // The export reports through a toast, which may arrive only once the event loop runs, so
        // the files are looked at after it has appeared.
        ASSERT_TRUE(QTest::qWaitFor([&session] { return session.state.toast().has_value(); }));
        EXPECT_EQ(
            session.state.toast()->message, QStringLiteral("1 imagen: marcas exportadas a .xmp"));
        EXPECT_EQ(xmpFiles(folder), QStringList { QStringLiteral("a.xmp") });
        // Taking the focus away for the export must not cost the user the name just typed.
        EXPECT_EQ(session.stored(QStringLiteral("labelNames")).at(2), QStringLiteral("Ambar"));
    }
}

// The export writes every photo of the folder, not only the selected one, with the label texts
// the pane chose; exiftool reads them. The marks code reads the application's own store, so
// this pane works on it.
TEST(LabelsPane, TheExportWritesEveryPhotoWithTheChosenTexts)
{
    // Its destructor runs on each way out, including a failed ASSERT and the skip below, both of
    // which return early. Being declared first it is destroyed last, after the pane and the state,
    // so nothing of theirs can write the keys again.
    struct Restore
    {
        ~Restore()
        {
            Preferences::shared().remove(QStringLiteral("adobeLabels"));
            Preferences::shared().remove(QStringLiteral("marksStorage"));
        }
    } restore;
    TempDir folder;
    AppState state(Preferences::shared());
    Appearance appearance(Preferences::shared());
    LabelSettings pane(state, appearance);

    AppState::PhotoList photos;
    for (int i = 1; i <= 12; ++i) {
        // The number is padded to two digits, giving p01 to p12. The file names are built the same
        // way when exiftool is called.
        photos.append(photoIn(folder, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'))));
        // Runs through the labels 1 to 5 again and again: photo 5 gets 5, photo 6 starts over with
        // 1 and photo 12 gets 2.
        photos.last()->setColorClass(*ColorClasses::fromRaw((i - 1) % 5 + 1));
    }
    state.setPhotos(photos);
    // One photo of twelve is selected, so an export that went by the selection would write one
    // file and give another message.
    state.setSelection({ photos.first()->id() });

    // The preset goes first because the export uses the label texts in force when it runs.
    pane.presetButton(2)->click();
    pane.exportButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&state] { return state.toast().has_value(); }));
    EXPECT_EQ(state.toast()->message, QStringLiteral("12 imágenes: marcas exportadas a .xmp"));
    EXPECT_EQ(xmpFiles(folder).size(), 12);

    // Skipped only here, so the message and the number of files are checked even where the tool is
    // not installed.
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    QStringList arguments { QStringLiteral("-j"), QStringLiteral("-XMP-xmp:Label") };
    // Five files are enough: p01 to p05 carry the labels 1 to 5 in that order. exiftool answers in
    // the order of its arguments, so the labels it reads line up with the preset's list.
    for (int i = 1; i <= 5; ++i)
        arguments.append(
            folder.filePath(QStringLiteral("p%1.xmp").arg(i, 2, 10, QLatin1Char('0'))));
    const ToolResult read = runTool(QStringLiteral("exiftool"), arguments);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonArray tags = QJsonDocument::fromJson(read.out).array();
    QStringList labels;
    // A file without the tag would give an empty text and not a shorter list, so the comparison
    // shows which label is missing.
    for (const QJsonValue &tag : tags)
        labels.append(tag.toObject().value(QStringLiteral("Label")).toString());
    EXPECT_EQ(labels, adobeLabelPresets().at(2).labels);
}
