// Dragging photos out of the grid: the press that a move of more than 6 points turns into a
// drag, which photos and files it carries ("dragFiles" and Alt), the pile of images and the
// copy-only offer to the system.

#include "ViewsTestSupport.h"

#include "fileops/DragOut.h"
#include "fileops/DragState.h"
#include "fileops/PhotoDragSource.h"
#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/LoupeState.h"

#include <QFileInfo>

namespace {

class PhotoDrag : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_state->drag().dragSource().setStarter([this](const QStringList &files, const QImage &pile,
                                                    QPoint hotSpot, Qt::DropActions actions) {
            ++m_drags;
            m_files = files;
            m_pile = pile;
            m_hotSpot = hotSpot;
            m_actions = actions;
            // Read inside the starter because the mark is cleared some time after the drag; this
            // shows that it was already set when the drag began.
            m_internalDuring = m_state->drag().internalDrag();
        });
    }
    // The thumbnail cache belongs to the shared pipeline and outlives the test, so images put
    // there by one test would still be found by the next.
    void TearDown() override { ImagePipeline::shared().thumbCache().clear(); }

    // A photo whose files exist in the test's folder; the first file is its main one, the last
    // its preview.
    std::shared_ptr<Photo> photoOf(const QStringList &names)
    {
        // Needs at least one name, since first() and last() are taken from the list. With P.NEF
        // and P.JPG the main file is P.NEF and the preview P.JPG; with a single name both are the
        // same file.
        ScannedItem item;
        for (const QString &name : names)
            item.files.append(m_dir.write(name, "data"));
        item.url = item.files.first();
        item.previewURL = item.files.last();
        item.badge = QStringLiteral("JPG");
        return Photo::make(item);
    }

    // Both points get the same value, so a test gives one position. The default title is the one
    // that the drag accepts; NoDragOutsideTheMainWindowsGridOrWhileBusy passes another to be
    // refused.
    LoupeEvent event(
        LoupeEvent::Kind kind, QPointF point, const QString &title = QStringLiteral("Kavlo"))
    {
        LoupeEvent made;
        made.kind = kind;
        made.windowPoint = point;
        made.contentPoint = point;
        made.windowTitle = title;
        return made;
    }

    // Presses on the photo and moves by (dx, dy); true when a drag started.
    bool pressAndMove(const std::shared_ptr<Photo> &photo, double dx, double dy,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier,
        const QString &title = QStringLiteral("Kavlo"))
    {
        // The pressed photo is taken from the hover photo, not looked up from the point, so it
        // must be set before the press. A null photo is a press on no photo.
        m_state->drag().setHoverPhoto(photo);
        const QPointF start(100, 100);
        // The press itself is never reported as handled, even when the move after it starts a
        // drag.
        EXPECT_FALSE(DragOut::handleMouseEvent(
            *m_state, event(LoupeEvent::Kind::press, start, title), modifiers, &m_view));
        return DragOut::handleMouseEvent(*m_state,
            event(LoupeEvent::Kind::drag, start + QPointF(dx, dy), title), modifiers, &m_view);
    }

    // The recorded files are full paths in the test's folder; the names are compared instead, in
    // the order in which the drag carries them.
    QStringList names() const
    {
        QStringList names;
        for (const QString &file : m_files)
            names.append(QFileInfo(file).fileName());
        return names;
    }

    QObject m_view;
    int m_drags = 0;
    QStringList m_files;
    QImage m_pile;
    QPoint m_hotSpot;
    Qt::DropActions m_actions;
    bool m_internalDuring = false;
};

} // namespace

TEST_F(PhotoDrag, MovesOfMoreThanSixPointsStartADrag)
{
    // The straight distance counts, not each axis: (3.6, 4.8) gives the root of 12.96 + 23.04,
    // which is 6 and not enough, while (-4.3, 4.3) gives about 6.08 and starts a drag though
    // neither axis passes 6.
    const struct
    {
        double dx;
        double dy;
        bool starts;
    } cases[] = {
        { 6, 0, false },
        { 0, -6, false },
        { 3.6, 4.8, false }, // exactly 6 points
        { 6.1, 0, true },
        { -4.3, 4.3, true },
        { 0, 20, true },
    };
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("A.JPG") });
    load({ photo });
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(
            DragOut::movedFarEnough(QPointF(10, 10), QPointF(10 + c.dx, 10 + c.dy)), c.starts);
        // m_drags keeps growing through the loop, so each case is compared with the count just
        // before it.
        const int before = m_drags;
        EXPECT_EQ(pressAndMove(photo, c.dx, c.dy), c.starts);
        EXPECT_EQ(m_drags, before + (c.starts ? 1 : 0));
    }
}

TEST_F(PhotoDrag, ShortMovesKeepThePressAndTheReleaseEndsIt)
{
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("A.JPG") });
    load({ photo });
    EXPECT_FALSE(pressAndMove(photo, 3, 0));
    ASSERT_TRUE(m_state->drag().dragStart());
    EXPECT_EQ(m_state->drag().dragStart()->photo, photo);
    // The kept press was at (100, 100), so this move, 10 points away from it, starts the drag
    // without a new press.
    EXPECT_TRUE(DragOut::handleMouseEvent(
        *m_state, event(LoupeEvent::Kind::drag, QPointF(110, 100)), {}, &m_view));
    EXPECT_FALSE(m_state->drag().dragStart()); // taken by the drag
    EXPECT_FALSE(pressAndMove(photo, 2, 2));
    DragOut::handleMouseEvent(
        *m_state, event(LoupeEvent::Kind::release, QPointF(102, 102)), {}, &m_view);
    EXPECT_FALSE(m_state->drag().dragStart());
    // With the press ended by the release, even a move of 50 points each way has nothing to start
    // from.
    EXPECT_FALSE(DragOut::handleMouseEvent(
        *m_state, event(LoupeEvent::Kind::drag, QPointF(150, 150)), {}, &m_view));
    EXPECT_EQ(m_drags, 1);
}

TEST_F(PhotoDrag, NoDragOutsideTheMainWindowsGridOrWhileBusy)
{
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("A.JPG") });
    load({ photo });
    EXPECT_FALSE(pressAndMove(photo, 20, 0, Qt::NoModifier, QStringLiteral("Ajustes")));
    // Set beforehand so that the refused press in the preview can be seen to clear it: the
    // clearing does not depend on a drag starting.
    m_state->drag().setDraggingFile(QStringLiteral("/a/informe.pdf"));
    m_state->switchMode(ViewMode::preview);
    ASSERT_EQ(m_state->mode(), ViewMode::preview);
    EXPECT_FALSE(pressAndMove(photo, 20, 0));
    EXPECT_FALSE(m_state->drag().draggingFile()); // every press clears it
    m_state->switchMode(ViewMode::grid);
    m_state->setActiveSheet(SheetKind::rename);
    EXPECT_FALSE(pressAndMove(photo, 20, 0));
    m_state->setActiveSheet(std::nullopt);
    EXPECT_FALSE(pressAndMove(nullptr, 20, 0));
    EXPECT_EQ(m_drags, 0);
    // The same photo and move succeed once the mode, the sheet and the hover photo are right
    // again, so the refusals above came from those conditions.
    EXPECT_TRUE(pressAndMove(photo, 20, 0));
}

TEST_F(PhotoDrag, ThePressedPhotoAloneUnlessItIsSelected)
{
    const std::shared_ptr<Photo> a = photoOf({ QStringLiteral("A.JPG") });
    const std::shared_ptr<Photo> b = photoOf({ QStringLiteral("B.JPG") });
    const std::shared_ptr<Photo> c = photoOf({ QStringLiteral("C.JPG") });
    load({ a, b, c });
    m_state->setSelection({ a->id(), c->id() });
    // B is outside the selection of A and C, so it goes alone.
    ASSERT_TRUE(pressAndMove(b, 0, 10));
    EXPECT_EQ(names(), QStringList { QStringLiteral("B.JPG") });
    // C is in the selection, so the whole selection goes, with A first although C was pressed.
    ASSERT_TRUE(pressAndMove(c, 0, 10));
    EXPECT_EQ(names(), (QStringList { QStringLiteral("A.JPG"), QStringLiteral("C.JPG") }));
}

TEST_F(PhotoDrag, DragFilesSettingAndAlt)
{
    const std::shared_ptr<Photo> pair
        = photoOf({ QStringLiteral("P.NEF"), QStringLiteral("P.JPG") });
    const std::shared_ptr<Photo> raw = photoOf({ QStringLiteral("R.NEF") });
    load({ pair, raw });
    // Alt swaps the choice: with no setting or "all" it narrows the pair to the JPG, with "jpg" it
    // widens it to both files. An unknown value such as "otro" behaves like no setting.
    const struct
    {
        const char *setting;
        Qt::KeyboardModifiers modifiers;
        QStringList pairFiles;
    } cases[] = {
        { nullptr, Qt::NoModifier, { "P.NEF", "P.JPG" } },
        { nullptr, Qt::AltModifier, { "P.JPG" } },
        { "all", Qt::AltModifier, { "P.JPG" } },
        { "jpg", Qt::NoModifier, { "P.JPG" } },
        { "jpg", Qt::AltModifier, { "P.NEF", "P.JPG" } },
        { "otro", Qt::NoModifier, { "P.NEF", "P.JPG" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            testing::Message() << (c.setting ? c.setting : "none") << " " << int(c.modifiers));
        m_prefs->setValue(QStringLiteral("dragFiles"),
            c.setting ? QVariant(QString::fromLatin1(c.setting)) : QVariant());
        ASSERT_TRUE(pressAndMove(pair, 10, 0, c.modifiers));
        EXPECT_EQ(names(), c.pairFiles);
        // A photo with only a RAW file gives that file whatever is chosen.
        ASSERT_TRUE(pressAndMove(raw, 10, 0, c.modifiers));
        EXPECT_EQ(names(), QStringList { QStringLiteral("R.NEF") });
    }
}

TEST_F(PhotoDrag, MissingFilesAreLeftOutAndNothingLeftStartsNoDrag)
{
    const std::shared_ptr<Photo> pair
        = photoOf({ QStringLiteral("P.NEF"), QStringLiteral("P.JPG") });
    load({ pair });
    // Removed after the photo was made, so the photo still lists the file and its absence has to
    // be noticed when the drag starts.
    ASSERT_TRUE(QFile::remove(pair->files().first()));
    ASSERT_TRUE(pressAndMove(pair, 10, 0));
    EXPECT_EQ(names(), QStringList { QStringLiteral("P.JPG") });
    // The first drag's mark is cleared later; without this wait the check after the second press
    // could find that old mark still set.
    ASSERT_TRUE(waitUntil([&] { return !m_state->drag().internalDrag(); }));
    ASSERT_TRUE(QFile::remove(pair->files().last()));
    EXPECT_FALSE(pressAndMove(pair, 10, 0));
    EXPECT_FALSE(m_state->drag().internalDrag());
    EXPECT_EQ(m_drags, 1);
}

TEST_F(PhotoDrag, SystemIsOfferedACopyOnlyAndTheDragIsMarkedInternal)
{
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("A.JPG") });
    load({ photo });
    ASSERT_TRUE(pressAndMove(photo, 10, 0));
    // A move is not among the offered actions, so a drop target is only ever offered a copy of the
    // photos' files.
    EXPECT_EQ(m_actions, Qt::DropActions(Qt::CopyAction));
    EXPECT_TRUE(m_internalDuring);
    // The end of the drag clears the mark a little later, on the main thread.
    EXPECT_TRUE(m_state->drag().internalDrag());
    EXPECT_TRUE(waitUntil([&] { return !m_state->drag().internalDrag(); }));
}

TEST_F(PhotoDrag, PileOfThumbnailsFromTheCacheThenIcons)
{
    AppState::PhotoList photos;
    // Six photos but seven files: the pair gives two items, which is why the item indexes run one
    // ahead of the photos after it.
    photos.append(photoOf({ QStringLiteral("P.NEF"), QStringLiteral("P.JPG") }));
    for (const char *name : { "B.JPG", "C.JPG", "D.JPG", "E.JPG", "F.JPG" })
        photos.append(photoOf({ QString::fromLatin1(name) }));
    load(photos);
    QSet<QUuid> all;
    MemoryImageCache &cache = ImagePipeline::shared().thumbCache();
    for (const std::shared_ptr<Photo> &photo : photos) {
        all.insert(photo->id());
        // Wide thumbnails, but a tall one for C.
        const QSize size
            = photo->name() == QStringLiteral("C.JPG") ? QSize(60, 120) : QSize(200, 100);
        QImage image(size, QImage::Format_RGB32);
        // Blue for the first photo and red for the rest, so that one pixel of the finished pile
        // tells which image lies on top.
        image.fill(photo == photos.first() ? Qt::blue : Qt::red);
        // The key is the preview's path, so the pair's thumbnail is stored under P.JPG and not
        // under its main file.
        cache.insert(photo->previewURL(), std::make_shared<ImageBox>(image, 0), 1);
    }
    m_state->setSelection(all);

    QList<DragOut::Item> items
        = DragOut::items(DragOut::photosFor(*m_state, photos.first()), false);
    ASSERT_EQ(items.size(), 7);
    const QPointF start(300, 200);
    DragOut::placeImages(items, cache, start);
    // P.NEF, P.JPG, B, C, D: the second file of the pair shows an icon, the first four photos
    // their thumbnails, E and F icons.
    const bool thumbnails[] = { true, false, true, true, true, false, false };
    // Thumbnails are scaled until their longer side is 110: 200x100 becomes 110x55 and 60x120
    // becomes 55x110. Icons are 40x40.
    const QSizeF sizes[] = { { 110, 55 }, { 40, 40 }, { 110, 55 }, { 55, 110 }, { 110, 55 },
        { 40, 40 }, { 40, 40 } };
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.at(i).thumbnail, thumbnails[i]);
        EXPECT_EQ(items.at(i).frame.size(), sizes[i]);
        // Each place lies 6 points further right and down, up to the fifth: the centre of item 4
        // is moved by 24 points, and items 5 and 6 share that place.
        const double step = 6.0 * std::min(i, 4);
        EXPECT_EQ(items.at(i).frame.center(), start + QPointF(step, step));
        EXPECT_FALSE(items.at(i).image.isNull());
    }
    // At scale 1, the left edge is 300 - 55 = 245 and the right one 324 + 55 = 379, so the width
    // is 134. C is centred at y 218 and reaches from 163 to 273, a height of 110. The pointer at
    // (300, 200) is therefore at (55, 37) inside the image.
    const DragOut::Pile pile = DragOut::compose(items, start, 1);
    // From the first thumbnail's left edge to the fifth place's right edge, from C's top to its
    // bottom; the pointer holds the pile where it pressed.
    EXPECT_EQ(pile.image.size(), QSize(134, 110));
    EXPECT_EQ(pile.hotSpot, QPoint(55, 37));
    // The first image lies on top of the third, which covers the same point.
    EXPECT_EQ(pile.image.pixelColor(pile.hotSpot - QPoint(30, 0)), QColor(Qt::blue));
}
