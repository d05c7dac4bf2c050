// Texts drawn in narrow room: every shortened text says so with "…" and never runs into its
// neighbour. The eliding rules, the bottom bar's name beside its file-type badge, the subfolder
// header's note, and the path bar's crumbs, which fold whole before any name is shortened.

#include "ViewsTestSupport.h"

#include "model/ScannedItem.h"
#include "navigation/PathCrumbs.h"
#include "navigation/StandardFolders.h"
#include "views/bars/ActionBar.h"
#include "views/bars/BottomBar.h"
#include "views/bars/PathBar.h"
#include "views/bars/SelectionSummary.h"
#include "views/common/ElidedLabel.h"
#include "views/folders/FolderGridView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

const QString kEllipsis = QStringLiteral("…");

// The child's rectangle in `ancestor`'s coordinates.
QRect rectIn(const QWidget *child, const QWidget *ancestor)
{
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

} // namespace

TEST(ElidedText, ShortenedTextsFitAndSaySo)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString note = QStringLiteral("· no hay imágenes sueltas en «walk-photos-bilbao-2024»");
    const QString lead = QStringLiteral("· no hay imágenes sueltas en «");
    const int whole = metrics.horizontalAdvance(note);
    const int leadWidth = metrics.horizontalAdvance(lead);
    const struct
    {
        const char *name;
        int width;
    } widths[] = {
        { "whole", whole },
        { "a few letters short", whole - 20 },
        { "half the name", leadWidth + metrics.horizontalAdvance(QStringLiteral("walk-ph…»")) },
        { "room for the lead only", leadWidth },
        { "a few words", metrics.horizontalAdvance(QStringLiteral("· no hay imágenes…")) + 2 },
        { "less than a word", metrics.horizontalAdvance(QStringLiteral("· n…")) },
    };
    for (const auto &test : widths) {
        SCOPED_TRACE(test.name);
        const QString shown = ElidedText::quotedName(note, metrics, test.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), test.width) << shown.toStdString();
        if (test.width >= whole) {
            EXPECT_EQ(shown, note);
            continue;
        }
        // Shortened: a "…" where text was left out, and the name's guillemets closed.
        EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
        if (shown.contains(QStringLiteral("«"))) {
            EXPECT_TRUE(shown.startsWith(lead + QStringLiteral("w"))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…»"))) << shown.toStdString();
        } else {
            // The words before the name, cut after a whole word when one fits.
            EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
            const QString kept = shown.chopped(kEllipsis.size());
            EXPECT_TRUE(note.startsWith(kept)) << shown.toStdString();
            if (test.width >= metrics.horizontalAdvance(QStringLiteral("· no…"))) {
                EXPECT_EQ(note.at(kept.size()), QLatin1Char(' ')) << shown.toStdString();
            }
        }
    }
    EXPECT_EQ(ElidedText::quotedName(note, metrics,
                  leadWidth + metrics.horizontalAdvance(QStringLiteral("walk-ph…»"))),
        lead + QStringLiteral("walk-ph…»"));

    // A file name keeps its start and its extension.
    const QString name = QStringLiteral("IMG_20240612_183355_walk.CR2");
    const QString middle = ElidedText::inMiddle(name, metrics, metrics.horizontalAdvance(name) / 2);
    EXPECT_TRUE(middle.startsWith(QStringLiteral("IMG"))) << middle.toStdString();
    EXPECT_TRUE(middle.endsWith(QStringLiteral(".CR2"))) << middle.toStdString();
    EXPECT_TRUE(middle.contains(kEllipsis));

    // A path keeps its end.
    const QString path = QStringLiteral("/media/ana/TARJETA_SD/Clientes/2026/Boda Ana y Luis");
    const QString start = ElidedText::atStart(path, metrics, metrics.horizontalAdvance(path) / 2);
    EXPECT_TRUE(start.startsWith(kEllipsis)) << start.toStdString();
    EXPECT_TRUE(path.endsWith(start.mid(kEllipsis.size()))) << start.toStdString();
    EXPECT_TRUE(start.endsWith(QStringLiteral("Boda Ana y Luis"))) << start.toStdString();
    EXPECT_EQ(ElidedText::atStart(path, metrics, metrics.horizontalAdvance(path)), path);
}

TEST(PathCrumbsFit, WholeCrumbsFoldBeforeAnyNameShortens)
{
    // Crumbs 50 wide, 10 for each join, 20 for the menu.
    const auto widths = [](int count) { return QList<int>(count, 50); };
    using Folding = PathCrumbs::Folding;
    const struct
    {
        const char *name;
        int count;
        int room;
        Folding expected;
    } cases[] = {
        { "four crumbs with room", 4, 230, { 4, 0, 0 } },
        { "four crumbs, one short", 4, 229, { 1, 1, 2 } },
        { "four crumbs, root and open folder", 4, 169, { 1, 2, 1 } },
        { "four crumbs, too narrow for two", 4, 50, { 1, 2, 1 } },
        { "two crumbs never fold", 2, 20, { 2, 0, 0 } },
        { "nine crumbs with room: the usual fold", 9, 1000, { 2, 4, 3 } },
        { "nine crumbs: the one after the root goes first", 9, 279, { 1, 5, 3 } },
        { "nine crumbs: then the trailing ones, nearest the menu first", 9, 229, { 1, 6, 2 } },
        { "nine crumbs: root and open folder", 9, 169, { 1, 7, 1 } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(PathCrumbs::fit(widths(test.count), test.room, 10, 20), test.expected);
    }
}

class TextFitTest : public ViewsTest
{
};

TEST_F(TextFitTest, TheBottomBarNameNeverRunsIntoItsBadge)
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/IMG_0001.CR2");
    item.previewURL = QStringLiteral("/fotos/IMG_0001.JPG");
    item.files = { item.url, item.previewURL };
    item.badge = QStringLiteral("CR2+JPG");
    ScannedItem longer = item;
    longer.url = QStringLiteral("/fotos/IMG_20240612_183355_paseo_por_el_puerto_de_Bilbao.CR2");
    longer.previewURL = longer.url;
    longer.files = { longer.url };
    for (const ScannedItem &scanned : { item, longer }) {
        const std::shared_ptr<Photo> pair = Photo::make(scanned);
        load({ pair });
        m_state->setShowSidebar(true);
        m_state->setShowInfo(true);
        BottomBar bar(*m_state);
        bar.show();
        for (const int width : { 1600, 1100, 900 }) {
            SCOPED_TRACE(pair->name().toStdString() + " at " + std::to_string(width));
            bar.resize(width, bar.sizeHint().height());
            QCoreApplication::processEvents();
            auto *summary = bar.findChild<SelectionSummary *>();
            ASSERT_NE(summary, nullptr);
            ASSERT_EQ(summary->texts(), (QStringList { pair->name(), QStringLiteral("CR2+JPG") }));
            auto *name = summary->findChild<ElidedLabel *>();
            ASSERT_NE(name, nullptr);
            QLabel *badge = nullptr;
            for (QLabel *label : summary->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("CR2+JPG"))
                    badge = label;
            }
            ASSERT_NE(badge, nullptr);
            ASSERT_TRUE(name->isVisible());
            ASSERT_TRUE(badge->isVisible());
            const QRect nameRect = rectIn(name, &bar);
            const QRect badgeRect = rectIn(badge, &bar);
            // Side by side, the badge whole, both inside the bar.
            EXPECT_LT(nameRect.right(), badgeRect.left());
            EXPECT_GE(badge->width(), badge->sizeHint().width());
            EXPECT_LE(badgeRect.right(), bar.width());
            const QString shown = name->shown();
            EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
            // Whole, or its start and its end around "…".
            if (shown != pair->name()) {
                const qsizetype cut = shown.indexOf(kEllipsis);
                ASSERT_GT(cut, 0) << shown.toStdString();
                EXPECT_TRUE(pair->name().startsWith(shown.left(cut))) << shown.toStdString();
                EXPECT_TRUE(pair->name().endsWith(shown.mid(cut + 1))) << shown.toStdString();
            }
            // In a wide bar even the long name is whole: it is shortened only for want of room.
            if (width == 1600) {
                EXPECT_EQ(shown, pair->name());
            }
        }
    }
}

TEST_F(TextFitTest, TheSubfolderHeaderShortensTheFolderNameInsideItsGuillemets)
{
    const QString folder = QStringLiteral("/fotos/walk-photos-bilbao-puerto-2024");
    m_state->setFolder(folder);
    m_state->setSubfolders({ folder + QStringLiteral("/Dia1"), folder + QStringLiteral("/Dia2") });
    FolderGridView grid(*m_state);
    grid.show();
    const QString note
        = QStringLiteral("· no hay imágenes sueltas en «walk-photos-bilbao-puerto-2024»");
    EXPECT_EQ(grid.noteText(), note);
    for (const int width : { 1400, 700, 560, 480, 420, 380 }) {
        SCOPED_TRACE(width);
        grid.resize(width, 500);
        QCoreApplication::processEvents();
        const QString shown = grid.shownNoteText();
        auto *label = grid.findChild<ElidedLabel *>();
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        if (shown == note)
            continue;
        EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
        if (shown.contains(QStringLiteral("«"))) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…»"))) << shown.toStdString();
        }
        // The note stops before the button beside it, which is whole within the grid: its
        // words, or where they do not fit, its symbol with the words as its tooltip.
        const QRect button = rectIn(grid.subfolderButton(), &grid);
        EXPECT_LT(rectIn(label, &grid).right(), button.left());
        EXPECT_LE(button.right(), grid.viewport()->width());
        EXPECT_GE(button.width(), grid.subfolderButton()->sizeHint().width());
        const QString words = QStringLiteral("Mostrar elementos de subcarpetas");
        if (grid.subfolderButton()->text().isEmpty())
            EXPECT_EQ(grid.subfolderButton()->toolTip(), words);
        else
            EXPECT_EQ(grid.subfolderButton()->text(), words);
    }
    grid.resize(1400, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.shownNoteText(), note);
}

TEST_F(TextFitTest, ANarrowPathBarFoldsWholeCrumbsBeforeShorteningNames)
{
    const QString home = StandardFolders::current().home;
    const QString folder = home + QStringLiteral("/Fotos/2024/walks/Bilbao-puerto/Bilbao4");
    m_state->setFolder(folder);
    PathBar bar(*m_state);
    bar.show();
    const QStringList path
        = { StandardFolders::userName(), QStringLiteral("Fotos"), QStringLiteral("2024"),
              QStringLiteral("walks"), QStringLiteral("Bilbao-puerto"), QStringLiteral("Bilbao4") };
    int lastShown = int(path.size()) + 1;
    for (const int width : { 900, 420, 330, 260, 200, 150, 110 }) {
        SCOPED_TRACE(width);
        bar.resize(width, 32);
        QCoreApplication::processEvents();
        QStringList names;
        for (const CrumbButton *crumb : bar.crumbButtons())
            names.append(crumb->crumb().name);
        QStringList hidden;
        if (bar.hiddenMenuButton()) {
            for (const QAction *action : bar.hiddenMenuButton()->menu()->actions())
                hidden.append(action->text());
        }
        // Every folder of the path is a crumb or in the menu, in path order; the root and the
        // open folder are always crumbs; narrower never shows more.
        ASSERT_GE(names.size(), 2);
        EXPECT_EQ(names.first(), path.first());
        EXPECT_EQ(names.last(), path.last());
        const PathCrumbs::Folding folding = bar.folding();
        EXPECT_EQ(names.mid(0, folding.leading) + hidden + names.mid(folding.leading), path);
        EXPECT_LE(names.size(), lastShown);
        lastShown = int(names.size());
        int right = -1;
        for (const CrumbButton *crumb : bar.crumbButtons()) {
            const QString shown = crumb->shownName();
            // Whole, or its start and its end around "…"; a name shortens only once the rest is
            // folded.
            if (shown != crumb->crumb().name) {
                EXPECT_EQ(names.size(), 2);
                const qsizetype cut = shown.indexOf(kEllipsis);
                ASSERT_GT(cut, 0) << shown.toStdString();
                const QString end = shown.mid(cut + kEllipsis.size());
                EXPECT_FALSE(end.isEmpty()) << shown.toStdString();
                EXPECT_TRUE(crumb->crumb().name.startsWith(shown.left(cut))) << shown.toStdString();
                EXPECT_TRUE(crumb->crumb().name.endsWith(end)) << shown.toStdString();
            }
            // Left to right without overlapping, inside the bar.
            EXPECT_GT(crumb->geometry().left(), right);
            right = crumb->geometry().right();
            EXPECT_LE(right, bar.width());
        }
    }
    bar.resize(900, 32);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.hiddenMenuButton(), nullptr);
    EXPECT_EQ(bar.crumbButtons().size(), path.size());
}

TEST(ElidedText, AFileNameKeepsItsEndAndAPartedTextItsFirstParts)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // A renamed series differs only before the extension: shortened, each keeps that end.
    const QStringList series = { QStringLiteral("20240612_boda_0001.CR2"),
        QStringLiteral("20240612_boda_0002.CR2"), QStringLiteral("20240612_boda_0013.CR2") };
    const int whole = metrics.horizontalAdvance(series.first());
    for (const int width : { whole, whole - 10, whole * 3 / 4, whole / 2, whole / 3 }) {
        SCOPED_TRACE(width);
        QSet<QString> shown;
        for (const QString &name : series) {
            const QString text = ElidedText::fileName(name, metrics, width);
            shown.insert(text);
            EXPECT_LE(metrics.horizontalAdvance(text), width) << text.toStdString();
            if (width >= whole) {
                EXPECT_EQ(text, name);
                continue;
            }
            const qsizetype cut = text.indexOf(kEllipsis);
            ASSERT_GE(cut, 0) << text.toStdString();
            EXPECT_TRUE(name.startsWith(text.left(cut))) << text.toStdString();
            EXPECT_TRUE(name.endsWith(text.mid(cut + kEllipsis.size()))) << text.toStdString();
            // The counter and the extension (all but a sixth of the room goes to the end).
            if (width >= whole * 3 / 4) {
                EXPECT_TRUE(text.endsWith(name.right(8))) << text.toStdString();
            } else if (width >= whole / 2) {
                EXPECT_TRUE(text.endsWith(name.right(7))) << text.toStdString();
            }
        }
        EXPECT_EQ(shown.size(), series.size());
    }
    // Too narrow for the extension after "…": what fits of the end.
    const QString tiny = ElidedText::fileName(
        series.first(), metrics, metrics.horizontalAdvance(QStringLiteral("…R2")));
    EXPECT_TRUE(tiny.startsWith(kEllipsis)) << tiny.toStdString();
    EXPECT_TRUE(series.first().endsWith(tiny.mid(kEllipsis.size()))) << tiny.toStdString();

    const QString burst = QStringLiteral("Ráfaga 1/15 · la más nítida");
    const struct
    {
        int width;
        QString shown;
    } parts[] = {
        { metrics.horizontalAdvance(burst), burst },
        { metrics.horizontalAdvance(burst) - 1, QStringLiteral("Ráfaga 1/15…") },
        { metrics.horizontalAdvance(QStringLiteral("Ráfaga 1/15…")),
            QStringLiteral("Ráfaga 1/15…") },
    };
    for (const auto &test : parts) {
        SCOPED_TRACE(test.width);
        EXPECT_EQ(ElidedText::atParts(burst, metrics, test.width), test.shown);
    }
    // Narrower than the first part: it is shortened at its end.
    const QString narrow = ElidedText::atParts(
        burst, metrics, metrics.horizontalAdvance(QStringLiteral("Ráfaga 1/15…")) - 1);
    EXPECT_TRUE(narrow.endsWith(kEllipsis)) << narrow.toStdString();
    EXPECT_TRUE(burst.startsWith(narrow.chopped(kEllipsis.size()))) << narrow.toStdString();
    EXPECT_LT(narrow.size(), QStringLiteral("Ráfaga 1/15…").size());
}
