/*
 * Drives the crop sheet with simulated clicks, drags and keys, and compares its controls with the
 * editor's frame, the photo's crop and the files written. A Session sets up a folder, a state with
 * a current photo and a cached picture; a Sheet then builds the dialog over that state, so the
 * session has to be made first and outlive it. Drags on the canvas and choices in the bar change
 * the editor's frame; Return stores that frame in the photo and Escape drops it. What reaches the
 * disk is looked at only after flushMarkWrites. The last tests need no dialog: they call startCrop
 * on the state and look at the sheet it asks for.
 */
#include "marks/MarksTestSupport.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/Toast.h"
#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"
#include "views/common/SymbolDrawing.h"
#include "zoom/ui/CropCanvas.h"
#include "zoom/ui/CropSheet.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

// A photo of a folder, current in a state, with a 3:2 picture in the thumbnail cache so that the
// sheet shows it at once.
struct Session
{
    TempDir dir;
    AppState state { Preferences::shared() };
    std::shared_ptr<Photo> photo;

    // The name decides the kind of photo: CLIP.MOV is taken for a video although the file holds
    // the same few bytes as the others.
    explicit Session(const QString &name = QStringLiteral("IMG_1.JPG"))
    {
        photo = photoOf({ dir.write(name, "jpeg") });
        state.setPhotos({ photo });
        state.setVisible({ photo });
        state.setCurrentIndex(0);
        state.book().setFolderMarks(dir.path(), {});
        QImage picture(420, 280, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The file's bytes are only the word "jpeg" and cannot be decoded, so the canvas depends
        // on this entry for its picture. It is stored under the photo's preview URL, and its 420
        // by 280 pixels give the 3:2 shape that the expected frames are worked out from.
        ImagePipeline::shared().thumbCache().insert(photo->previewURL(),
            std::make_shared<ImageBox>(picture, ImagePipeline::thumbPixels), picture.sizeInBytes());
    }
    // The cache belongs to the whole process, so it is emptied to keep this picture from reaching
    // a later test.
    ~Session() { ImagePipeline::shared().thumbCache().clear(); }

    // The folder with two more photos after the first, the first current.
    QList<std::shared_ptr<Photo>> showThree()
    {
        const QList<std::shared_ptr<Photo>> photos { photo,
            photoOf({ dir.write(QStringLiteral("IMG_2.JPG"), "jpeg") }),
            photoOf({ dir.write(QStringLiteral("IMG_3.JPG"), "jpeg") }) };
        // The longer list replaces the one set by the constructor, so the visible photos and the
        // current index are set again with it.
        state.setPhotos(photos);
        state.setVisible(photos);
        state.setCurrentIndex(0);
        return photos;
    }
};

// The sheet in a window-modal dialog, as the main window presents it.
struct Sheet
{
    QDialog dialog;
    // Owned by the dialog: adding it to the layout makes it the dialog's child, so it is deleted
    // along with it and not by this struct.
    CropSheet *sheet = nullptr;

    explicit Sheet(AppState &state)
    {
        auto *layout = new QVBoxLayout(&dialog);
        // Without margins the dialog is exactly as large as the sheet, which the check of the
        // opening size counts on.
        layout->setContentsMargins(0, 0, 0, 0);
        sheet = new CropSheet(state, dialog);
        layout->addWidget(sheet);
        dialog.show();
        // The tests read widths and the picture's box right after this, so the window has to be on
        // screen first. EXPECT is used because an ASSERT returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
};

} // namespace

TEST(CropSheet, OpensOnTheCurrentPhotoWithItsFrame)
{
    Session session;
    // Set before the sheet is built, which takes its first frame from the photo.
    session.photo->setCrop(CropSpec { 0.1, 0.2, 0.5, 0.6, -3.2 });
    Sheet shown(session.state);
    // 1200×820, or less where the screen is smaller.
    EXPECT_EQ(shown.dialog.size(),
        QSize(1200, 820).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
    EXPECT_EQ(shown.sheet->photo(), session.photo);
    EXPECT_EQ(shown.sheet->editor().frame, (CropSpec { 0.1, 0.2, 0.5, 0.6, -3.2 }));
    EXPECT_EQ(shown.sheet->editor().ratio, CropRatio::free);
    EXPECT_FALSE(shown.sheet->canvas()->image().isNull());
    EXPECT_FALSE(shown.sheet->canvas()->pictureBox().isEmpty());
    auto *angle = shown.sheet->findChild<QLabel *>(QStringLiteral("cropAngleText"));
    ASSERT_TRUE(angle);
    EXPECT_EQ(angle->text(), QStringLiteral("-3,2°"));
    auto *slider = shown.sheet->findChild<QSlider *>(QStringLiteral("cropAngle"));
    ASSERT_TRUE(slider);
    // The slider counts in tenths of a degree, so -3.2 stands at -32.
    EXPECT_EQ(slider->value(), -32);
    auto *ratio = shown.sheet->findChild<QComboBox *>(QStringLiteral("cropRatio"));
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->count(), 7);
    // Choosing 1:1 resets the frame to the largest centred square, keeping the angle.
    ratio->setCurrentIndex(2);
    // A square as tall as the picture takes 280 of its 420 pixels of width, which is 2/3. The
    // remaining third is split between the two sides, so x is 1/6.
    EXPECT_NEAR(shown.sheet->editor().frame.x, 1.0 / 6.0, 1e-9);
    EXPECT_NEAR(shown.sheet->editor().frame.w, 2.0 / 3.0, 1e-9);
    EXPECT_EQ(shown.sheet->editor().frame.angle, -3.2);
}

// The angle is in the bar's UI font, whose digits are of one width, and its widest values keep
// inside the 56-point box.
TEST(CropSheet, TheAngleIsInTheUIFontWithDigitsOfOneWidth)
{
    Session session;
    Sheet shown(session.state);
    auto *angle = shown.sheet->findChild<QLabel *>(QStringLiteral("cropAngleText"));
    ASSERT_TRUE(angle);
    const QFont font = angle->font();
    // QFontInfo gives the family the system really uses, which may differ from the one a QFont
    // asks for.
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_TRUE(EqualDigits::holds(font));
    EXPECT_EQ(angle->width(), 56);
    // As all digits are equally wide, another two-digit angle takes the same room as these, one
    // for each sign.
    for (const char *widest : { "+45,0°", "-45,0°" })
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromUtf8(widest)), 56) << widest;
}

// The header's symbol is 20 points tall, the note beside the help button in the caption font,
// both as the rest of the windows draw them.
TEST(CropSheet, TheHeaderSymbolIsTwentyPointsAndTheNoteACaption)
{
    Session session;
    Sheet shown(session.state);
    auto *symbol = shown.sheet->findChild<QLabel *>(QStringLiteral("cropSymbol"));
    ASSERT_TRUE(symbol);
    // The size is taken in device-independent units, so the check also holds on a screen with a
    // higher pixel ratio.
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(),
        QSize(SymbolDrawing::pixels(20), SymbolDrawing::pixels(20)));
    auto *note = shown.sheet->findChild<QLabel *>(QStringLiteral("cropNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(),
        QStringLiteral("No se toca el original: se aplica al exportar y al enviar por FTP"));
    EXPECT_EQ(QFontInfo(note->font()).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(note->font().pointSizeF(), captionFont(QApplication::font()).pointSizeF());
}

TEST(CropSheet, TheOrientationControlFollowsThePresetAndTurnsItsFrame)
{
    Session session;
    Sheet shown(session.state);
    // A reference to the sheet's own editor, so the checks below read its present frame after each
    // step.
    const CropEditor &editor = shown.sheet->editor();
    auto *ratio = shown.sheet->findChild<QComboBox *>(QStringLiteral("cropRatio"));
    auto *horizontal = shown.sheet->findChild<QAbstractButton *>(QStringLiteral("cropHorizontal"));
    auto *vertical = shown.sheet->findChild<QAbstractButton *>(QStringLiteral("cropVertical"));
    auto *angle = shown.sheet->findChild<QLabel *>(QStringLiteral("cropAngleText"));
    ASSERT_TRUE(ratio && horizontal && vertical && angle);
    // Without a stored crop: the full frame, "Libre", level, and no orientation to choose.
    EXPECT_EQ(editor.frame, (CropSpec { 0, 0, 1, 1, 0 }));
    EXPECT_EQ(ratio->currentText(), QStringLiteral("Libre"));
    EXPECT_EQ(angle->text(), QStringLiteral("+0,0°"));
    EXPECT_FALSE(vertical->isEnabled());

    // The steps run in order on one sheet, and each begins with the preset, orientation and frame
    // that the one before it left.
    struct Step
    {
        const char *label;
        // Clicks the vertical (true) or horizontal (false) segment after choosing the preset.
        std::optional<bool> turn;
        // Expected of both segments: "Libre" has no shape to turn, and a square looks the same
        // either way.
        bool orientationEnabled;
        CropSpec frame;
    };
    // The picture is 3:2 landscape.
    const Step steps[] = {
        { "3:2 · 2:3", std::nullopt, true, { 0, 0, 1, 1, 0 } },
        { "3:2 · 2:3", true, true, { 5.0 / 18.0, 0, 4.0 / 9.0, 1, 0 } },
        { "16:9", std::nullopt, true, { 0.3125, 0, 0.375, 1, 0 } },
        { "16:9", false, true, { 0, 0.078125, 1, 0.84375, 0 } },
        { "1:1", std::nullopt, false, { 1.0 / 6.0, 0, 2.0 / 3.0, 1, 0 } },
        { "Libre", std::nullopt, false, { 1.0 / 6.0, 0, 2.0 / 3.0, 1, 0 } },
    };
    // Upright, 3:2 becomes 2:3, which at full height takes (2/3) / (3/2) = 4/9 of the width and
    // leaves 5/18 on each side. The orientation outlasts the change of preset, so 16:9 first comes
    // up as 9:16, with (9/16) / (3/2) = 0.375 of the width. Lying down it takes the full width and
    // 1.5 / (16/9) = 0.84375 of the height. "Libre" at the end keeps the square's frame as it
    // stands.
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.label)
            + (step.turn ? (*step.turn ? " vertical" : " horizontal") : ""));
        // Looked up by its label, so the steps do not depend on the order of the presets.
        ratio->setCurrentIndex(ratio->findText(QString::fromUtf8(step.label)));
        // Without a turn the segments are left alone, which is how a step shows the orientation
        // carried over.
        if (step.turn)
            QTest::mouseClick(*step.turn ? vertical : horizontal, Qt::LeftButton);
        EXPECT_EQ(vertical->isEnabled(), step.orientationEnabled);
        EXPECT_EQ(horizontal->isEnabled(), step.orientationEnabled);
        EXPECT_NEAR(editor.frame.x, step.frame.x, 1e-4);
        EXPECT_NEAR(editor.frame.y, step.frame.y, 1e-4);
        EXPECT_NEAR(editor.frame.w, step.frame.w, 1e-4);
        EXPECT_NEAR(editor.frame.h, step.frame.h, 1e-4);
    }
}

TEST(CropSheet, DraggingTheCornerAndReturnStoreTheCrop)
{
    Session session;
    Sheet shown(session.state);
    CropCanvas *canvas = shown.sheet->canvas();
    // The box is in the canvas's own coordinates, the same ones the mouse events below use.
    const QRectF box = canvas->pictureBox();
    ASSERT_FALSE(box.isEmpty());
    // The bottom-right handle to the picture's middle.
    const QPoint handle = box.bottomRight().toPoint() - QPoint(1, 1);
    const QPoint middle = box.center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, handle);
    // Two moves in one drag, each measured from the press. Were the second added to the first, the
    // frame would lose 1/4 and then 1/2 of each side and end at about 1/4 instead of 1/2.
    QTest::mouseMove(canvas, (handle + middle) / 2);
    QTest::mouseMove(canvas, middle);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle);
    // A copy of the frame taken before Return, to compare with what the photo, the marks file and
    // the attribute hold afterwards.
    const CropSpec edited = shown.sheet->editor().frame;
    // The press lies a pixel inside the corner and the points are rounded, so the drag is not
    // exactly half the box; the tolerance takes that in.
    EXPECT_NEAR(edited.w, 0.5, 0.01);
    EXPECT_NEAR(edited.h, 0.5, 0.01);
    // The key goes to the dialog and not to the canvas, so it has to work wherever in the sheet
    // the last click was.
    QTest::keyClick(&shown.dialog, Qt::Key_Return);
    EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(session.photo->crop());
    // The photo and the toast change as soon as the sheet is accepted; only the files have to wait
    // for the flush below.
    EXPECT_EQ(*session.photo->crop(), edited);
    EXPECT_EQ(session.state.toast()->message,
        QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)"));
    flushMarkWrites();
    const QJsonObject file
        = QJsonDocument::fromJson(session.dir.read(QStringLiteral(".kavlo.json"))).object();
    const std::optional<CropSpec> stored = CropSpec::fromJson(file.value(QStringLiteral("marks"))
                                                                  .toObject()
                                                                  .value(QStringLiteral("img_1"))
                                                                  .toObject()
                                                                  .value(QStringLiteral("k")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, edited);
    const std::optional<Marks> attribute
        = MarksStore::readXattr(session.photo->url(), MarksStore::attributeName());
    // A file system without user attributes gives nothing to compare here, and the marks file
    // checked above is then enough.
    if (attribute) {
        EXPECT_EQ(attribute->k, edited);
    }
}

TEST(CropSheet, EscapeStoresNothing)
{
    Session session;
    Sheet shown(session.state);
    CropCanvas *canvas = shown.sheet->canvas();
    const QRectF box = canvas->pictureBox();
    // The top-left handle this time, pressed one pixel inside the corner and carried to the
    // middle.
    QTest::mousePress(canvas, Qt::LeftButton, {}, box.topLeft().toPoint() + QPoint(1, 1));
    QTest::mouseMove(canvas, box.center().toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, box.center().toPoint());
    // Shows that the drag did change the frame. Without this, a press that missed the handle would
    // let the checks after Escape pass for the wrong reason.
    EXPECT_FALSE(shown.sheet->editor().frame.isIdentity());
    QTest::keyClick(&shown.dialog, Qt::Key_Escape);
    EXPECT_EQ(shown.dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(session.photo->crop());
    EXPECT_FALSE(session.state.toast());
    // A write still waiting would not be on disk yet, so the queue is emptied before the marks
    // file is looked for.
    flushMarkWrites();
    EXPECT_FALSE(QFile::exists(session.dir.filePath(QStringLiteral(".kavlo.json"))));
}

TEST(CropSheet, TheFrameMovesAfterOnePointAndStopsAtTheEdge)
{
    Session session;
    session.photo->setCrop(CropSpec { 0.25, 0.25, 0.5, 0.5, 0 });
    Sheet shown(session.state);
    CropCanvas *canvas = shown.sheet->canvas();
    const QPoint centre = canvas->pictureBox().center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
    // A move to the very point of the press covers no distance, and the frame must stay exactly as
    // it was.
    QTest::mouseMove(canvas, centre);
    EXPECT_EQ(shown.sheet->editor().frame, (CropSpec { 0.25, 0.25, 0.5, 0.5, 0 }));
    // Far beyond the picture's right edge. A frame half as wide as the picture can start no
    // further right than 1 - 0.5 = 0.5.
    QTest::mouseMove(canvas, centre + QPoint(3000, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(3000, 0));
    EXPECT_NEAR(shown.sheet->editor().frame.x, 0.5, 1e-9);
    // The frame stops at the edge with its whole width and is not cut by it.
    EXPECT_EQ(shown.sheet->editor().frame.w, 0.5);
}

TEST(CropSheet, TheSelectionToggleFollowsTheSelectedCount)
{
    Session session;
    const QList<std::shared_ptr<Photo>> photos = session.showThree();
    const std::shared_ptr<Photo> &second = photos.at(1);
    const std::shared_ptr<Photo> &third = photos.at(2);
    // Opened before any selection is made, so the toggle has to follow each change while the sheet
    // is showing.
    Sheet shown(session.state);
    auto *toggle = shown.sheet->findChild<QCheckBox *>(QStringLiteral("cropApplyToAll"));
    ASSERT_TRUE(toggle);
    // The toggle needs at least two selected photos. A single one hides it again, even when it is
    // not the photo in the sheet, and the case after that brings it back with a new count.
    const struct
    {
        QList<std::shared_ptr<Photo>> selected;
        bool shown;
        QString text;
    } cases[] = {
        { {}, false, QString() },
        { { session.photo, third }, true, QStringLiteral("Aplicar a las 2 seleccionadas") },
        { { second }, false, QString() },
        { photos, true, QStringLiteral("Aplicar a las 3 seleccionadas") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected.size());
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : c.selected)
            ids.insert(photo->id());
        session.state.setSelection(ids);
        // Asks whether the toggle itself is hidden within the dialog, whatever the state of the
        // window.
        EXPECT_EQ(toggle->isVisibleTo(&shown.dialog), c.shown);
        if (c.shown) {
            EXPECT_EQ(toggle->text(), c.text);
        }
    }
    // Off, the crop goes to the sheet's photo alone; on, to every selected photo.
    EXPECT_EQ(shown.sheet->targets(), QList<std::shared_ptr<Photo>> { session.photo });
    // The last case left all three photos selected. The targets must come in the order of the
    // photos, which the set of identifiers does not keep.
    toggle->setChecked(true);
    EXPECT_EQ(shown.sheet->targets(), photos);
}

TEST(CropSheet, TheStraightenSliderIs220WideWhereTheBarHasRoom)
{
    Session session;
    const QList<std::shared_ptr<Photo>> photos = session.showThree();
    const struct
    {
        QList<std::shared_ptr<Photo>> selected;
        int sheetWidth;
        // Whether the bar is wide enough for every control with the slider at 220.
        bool room;
    } cases[] = {
        // With the toggle "Aplicar a las 3 seleccionadas" shown, and without it.
        { photos, 1400, true },
        { { session.photo }, CropSheet::sheetSize.width(), true },
        { photos, CropSheet::sheetSize.width(), false },
        // A sheet narrowed by a small screen.
        { photos, 900, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected.size() << " selected, " << c.sheetWidth);
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : c.selected)
            ids.insert(photo->id());
        // Selected before the sheet is built, because the toggle takes room in the bar and so
        // decides how much is left for the slider.
        session.state.setSelection(ids);
        Sheet shown(session.state);
        // Only the width varies between the cases. The dialog's layout may apply it later, which
        // is why the test waits for it before measuring.
        shown.sheet->setFixedSize(c.sheetWidth, CropSheet::sheetSize.height());
        auto *slider = shown.sheet->findChild<QSlider *>(QStringLiteral("cropAngle"));
        auto *level = shown.sheet->findChild<QToolButton *>(QStringLiteral("cropLevel"));
        auto *toggle = shown.sheet->findChild<QCheckBox *>(QStringLiteral("cropApplyToAll"));
        // Found by its text among all the sheet's push buttons; it stays null if none matches, and
        // the assertion below then stops the test.
        QPushButton *remove = nullptr;
        for (QPushButton *button : shown.sheet->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Quitar el recorte"))
                remove = button;
        }
        ASSERT_TRUE(slider && level && toggle && remove);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.sheet->width() == c.sheetWidth; }));
        // The flexible space after "Sin enderezar": what lies between it and the next control
        // beyond the bar's spacing.
        const QWidget *next = toggle->isVisible() ? static_cast<QWidget *>(toggle) : remove;
        // QRect::right() is the last pixel inside the widget, hence the extra 1; 16 is the bar's
        // spacing. A button at x 500 that is 30 wide has right() 529, so a neighbour at 546 leaves
        // 546 - 529 - 1 - 16 = 0.
        const int flexible = next->x() - level->geometry().right() - 1 - 16;
        SCOPED_TRACE(
            testing::Message() << "slider " << slider->width() << ", flexible space " << flexible);
        // A case without room does not demand a narrower slider, since the width of the texts
        // depends on the font; it has to keep only the limits below.
        if (c.room) {
            EXPECT_EQ(slider->width(), 220);
        }
        // Narrower than 220 only when the flexible space is gone, and never below 120.
        EXPECT_LE(slider->width(), 220);
        EXPECT_GE(slider->width(), 120);
        if (slider->width() < 220) {
            EXPECT_EQ(flexible, 0);
        }
    }
}

TEST(CropSheet, SinEnderezarLevelsAnyAngleAndKeepsTheFrame)
{
    // Angles the slider shows at its middle as well as ones it shows elsewhere.
    for (const double angle : { 0.03, -0.04, 2.55, -45.0 }) {
        SCOPED_TRACE(angle);
        Session session;
        session.photo->setCrop(CropSpec { 0.1, 0.2, 0.5, 0.6, angle });
        Sheet shown(session.state);
        auto *level = shown.sheet->findChild<QToolButton *>(QStringLiteral("cropLevel"));
        ASSERT_TRUE(level);
        EXPECT_EQ(level->toolTip(), QStringLiteral("Sin enderezar"));
        // In tenths of a degree 0.03 and -0.04 both put the slider at 0 already, and a slider set
        // to the value it has signals no change. The click therefore has to clear the frame's own
        // angle and cannot rely on the slider to do it.
        level->click();
        EXPECT_EQ(shown.sheet->editor().frame, (CropSpec { 0.1, 0.2, 0.5, 0.6, 0 }));
        // Three divisions are the guides of a level frame, so the canvas no longer treats the
        // picture as tilted.
        EXPECT_EQ(shown.sheet->editor().guideDivisions(), 3);
        auto *text = shown.sheet->findChild<QLabel *>(QStringLiteral("cropAngleText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), QStringLiteral("+0,0°"));
    }
}

TEST(CropCommand, RStartsTheSheetButNotOnAVideo)
{
    Session photoSession;
    // No window is made here: the command only records in the state which sheet is to be shown,
    // and that is what the test reads.
    photoSession.state.startCrop();
    EXPECT_EQ(photoSession.state.activeSheet(), SheetKind::crop);

    Session videoSession(QStringLiteral("CLIP.MOV"));
    videoSession.state.startCrop();
    EXPECT_NE(videoSession.state.activeSheet(), SheetKind::crop);
    // A refused command has to say why, as no sheet opens to answer the key.
    ASSERT_TRUE(videoSession.state.toast());
    EXPECT_EQ(videoSession.state.toast()->message, QStringLiteral("Los vídeos no se recortan"));
}

TEST(CropCommand, InCompareModeAPhotoGoesBackToTheGridAndAVideoStays)
{
    const struct
    {
        const char *first;
        // The mode expected after the command; each case starts from the compare mode.
        ViewMode mode;
        bool sheet;
        // Null where the case expects no particular toast, which is then not checked.
        const char *toast;
    } cases[] = {
        { "IMG_1.JPG", ViewMode::grid, true, nullptr },
        { "CLIP.MOV", ViewMode::compare, false, "Los vídeos no se recortan" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        Session session(QString::fromUtf8(c.first));
        // A second photo to compare with, the same in both cases, so that only the first one's
        // kind makes the difference.
        const std::shared_ptr<Photo> other
            = photoOf({ session.dir.write(QStringLiteral("IMG_2.JPG"), "jpeg") });
        const AppState::PhotoList photos { session.photo, other };
        session.state.setPhotos(photos);
        session.state.setVisible(photos);
        session.state.compare(photos);
        ASSERT_EQ(session.state.mode(), ViewMode::compare);
        // The command acts on the current photo, so the outcome says something about the first one
        // only if comparing has left it current.
        ASSERT_EQ(session.state.current(), session.photo);

        session.state.startCrop();
        // The video is refused before the mode is touched, so the comparison stays as it was.
        EXPECT_EQ(session.state.mode(), c.mode);
        EXPECT_EQ(session.state.activeSheet() == SheetKind::crop, c.sheet);
        if (c.toast) {
            ASSERT_TRUE(session.state.toast());
            EXPECT_EQ(session.state.toast()->message, QString::fromUtf8(c.toast));
        }
    }
}
