// Every segmented control of the main window's sheets, of the settings window and of the info
// panel shows which segment is chosen, as the application draws it: a real click on a segment fills
// that segment with the accent colour and leaves the others without it, and so does a change of the
// bound value made elsewhere.

#include "SheetTestSupport.h"

#include "export/ExportSettings.h"
#include "export/ExportSheetModel.h"
#include "export/ui/ExportSheet.h"
#include "fileops/RenameOptions.h"
#include "fileops/RenameSheetModel.h"
#include "fileops/ui/RenameSheet.h"
#include "geo/GeoSheet.h"
#include "geo/ui/GeoSheetView.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "model/AppState.h"
#include "search/ui/AdvancedSearchSheet.h"
#include "search/ui/InfoPanel.h"
#include "settings/ui/SettingsWindow.h"
#include "upload/ui/UploadSheet.h"
#include "upload/UploadServer.h"
#include "upload/UploadSheetModel.h"
#include "views/common/Accent.h"
#include "views/common/SegmentedPicker.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include <functional>
#include <optional>

namespace {

using Change = std::function<void(QWidget *sheet, AppState &state)>;

// One segmented control, found by the labels of its segments: the first is clicked and must
// then look chosen while the second does not; `change` sets the bound value another way, after
// which the segment labelled `changed` must look chosen and the first must not.
struct Control
{
    // Goes into the failure trace; the control itself is found by its labels.
    QString name;
    // Needs at least two entries, since the test reads positions 0 and 1. They need not cover the
    // whole control: for "Formato" the list is PNG and JPG, and TIFF appears just in `changed`.
    QStringList labels;
    // May be empty, in which case the test stops after the click and `changed` is not read.
    Change change;
    // May repeat the second label, as "Archivos RAW" does, but never the first, which is expected
    // to look unchosen by then.
    QString changed;
};

// A window with segmented controls: a sheet of the main window (`kind`), else the pane of the
// settings window named by `window`, or the main window's info panel ("panel").
struct Case
{
    // When set, it decides alone how the case is opened and `window` is not read.
    std::optional<SheetKind> kind;
    QString window;
    // Runs once after the window is shown and before any segment is looked up, to bring it to a
    // state where the controls exist. Empty when nothing is needed.
    Change prepare;
    // Tried in order on the same open window, so each one starts from what the previous one left
    // behind.
    QList<Control> controls;
};

// A segment's text is its label, or the label followed by a count in brackets; an icon-only
// segment is found by its object name.
bool matches(const QAbstractButton *button, const QString &label)
{
    // The space and bracket after the label keep similar names apart: "FTP" matches "FTP" or "FTP
    // (2)" but not "FTPS implícito". The check for an empty label keeps it from matching every
    // button that has no object name.
    return button->text() == label || button->text().startsWith(label + QStringLiteral(" ("))
        || (!label.isEmpty() && button->objectName() == label);
}

// The segments of the control that holds a segment for each label, in the labels' order:
// buttons with one parent, the control.
QList<QAbstractButton *> segmentsOf(QWidget *root, const QStringList &labels)
{
    // The first label alone does not identify a control, because another button under the same
    // root may carry it. Each candidate's siblings are therefore checked, and the search moves on
    // when one of the labels is missing there.
    for (QAbstractButton *first : root->findChildren<QAbstractButton *>()) {
        if (!matches(first, labels.first()))
            continue;
        QWidget *control = first->parentWidget();
        // Direct children only, so that buttons of a control nested deeper are not taken for
        // segments of this one.
        const QList<QAbstractButton *> siblings
            = control->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
        QList<QAbstractButton *> found;
        for (const QString &label : labels) {
            // At most one button is taken per label, so the sizes below are equal exactly when
            // every label was found. A label listed twice gives the same button twice, which
            // segmentOf() relies on.
            for (QAbstractButton *sibling : siblings) {
                if (matches(sibling, label)) {
                    found.append(sibling);
                    break;
                }
            }
        }
        if (found.size() == labels.size())
            return found;
    }
    // An empty list means that no control holds all the labels; callers check for it before using
    // an element.
    return {};
}

QAbstractButton *segmentOf(QWidget *root, const QStringList &labels, const QString &label)
{
    // The wanted label is added at the end, so it has to sit in the same control as the others and
    // its button comes last. For PNG, JPG and TIFF the third button is returned; for PNG, JPG and
    // PNG again, the first button comes back as the third entry.
    const QList<QAbstractButton *> segments = segmentsOf(root, labels + QStringList { label });
    return segments.isEmpty() ? nullptr : segments.last();
}

// The share of a segment's pixels, as the control draws itself, near the accent colour.
double accentShare(QAbstractButton *segment)
{
    // The parent is grabbed rather than the segment, so that whatever the control itself paints
    // around its buttons is in the picture too.
    QWidget *control = segment->parentWidget();
    const QImage image = control->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Widget positions are in logical units and the image is in device pixels. At a ratio of 2, a
    // segment at x 100 and 80 wide covers columns 200 to 359, which is why the loops below include
    // right() and bottom().
    const QRect area(QPointF(segment->pos() * ratio).toPoint(),
        QSizeF(QSizeF(segment->size()) * ratio).toSize());
    const QColor accent = accentColor();
    int near = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Rounding at a fractional ratio can reach past the image's edge; such points count in
            // neither total.
            if (!image.rect().contains(x, y))
                continue;
            const QColor pixel = image.pixelColor(x, y);
            ++all;
            // All three channels must be within 24 of the accent. A channel of 100 accepts 76 to
            // 124, which allows for slight blending but not for another colour.
            if (std::abs(pixel.red() - accent.red()) <= 24
                && std::abs(pixel.green() - accent.green()) <= 24
                && std::abs(pixel.blue() - accent.blue()) <= 24)
                ++near;
        }
    }
    // A segment with no pixels gives 0 instead of a division by zero, and so cannot pass as
    // chosen.
    return all == 0 ? 0 : double(near) / all;
}

// Both buttons are looked up here by label, never passed in, because a pointer taken before a
// click or a change may belong to a control that has since been replaced. A failed ASSERT leaves
// this function but not the test that called it.
void expectChosen(
    QWidget *sheet, const QStringList &labels, const QString &chosen, const QString &other)
{
    QAbstractButton *on = segmentOf(sheet, labels, chosen);
    QAbstractButton *off = segmentOf(sheet, labels, other);
    ASSERT_NE(on, nullptr) << chosen.toStdString();
    ASSERT_NE(off, nullptr) << other.toStdString();
    // Half the area is enough, since the label's text and the segment's edges are not in the
    // accent colour. The 0.05 below tolerates a few stray pixels; a share between the two limits
    // satisfies neither check.
    EXPECT_GE(accentShare(on), 0.5) << chosen.toStdString() << " does not look chosen";
    EXPECT_LE(accentShare(off), 0.05) << other.toStdString() << " looks chosen";
}

// The cast is not checked at run time: T must be the very type of view that the router makes for
// the case's sheet kind.
template<typename T> T &view(QWidget *sheet)
{
    return *static_cast<T *>(sheet);
}

Change exportEdit(const std::function<void(ExportSettings &)> &edit)
{
    // `edit` is captured by copy because the returned function runs long after the argument is
    // gone. The settings change through the sheet's model, not through its widgets, which makes it
    // a change from elsewhere.
    return [edit](QWidget *sheet, AppState &) { view<ExportSheet>(sheet).model().edit(edit); };
}

QList<Case> cases()
{
    // Labels come from the same table as the values, so the rename case sets entry 2 and expects
    // the label of entry 2, whatever its wording.
    const auto separator = [](int index) { return RenameOptions::separators().at(index).label; };
    return {
        { SheetKind::export_, {}, nullptr,
            {
                { QStringLiteral("Formato"), { QStringLiteral("PNG"), QStringLiteral("JPG") },
                    exportEdit([](ExportSettings &s) { s.format = ExportFormat::tiff; }),
                    QStringLiteral("TIFF") },
                { QStringLiteral("Enfoque para pantalla"),
                    { QStringLiteral("Fuerte"), QStringLiteral("Suave") },
                    exportEdit([](ExportSettings &s) { s.sharpen = Sharpen::none; }),
                    QStringLiteral("No") },
                { QStringLiteral("Archivos RAW"),
                    { QStringLiteral("Revelar el RAW (más lento)"),
                        QStringLiteral("JPEG de la cámara (rápido)") },
                    exportEdit([](ExportSettings &s) { s.rawMode = RawMode::embedded; }),
                    QStringLiteral("JPEG de la cámara (rápido)") },
                { QStringLiteral("Marca de agua"),
                    { QStringLiteral("Texto"), QStringLiteral("Sin marca") },
                    exportEdit([](ExportSettings &s) { s.wmKind = WatermarkKind::image; }),
                    QStringLiteral("Logo (PNG)") },
                { QStringLiteral("Metadatos"),
                    { QStringLiteral("Ninguno"), QStringLiteral("Todos") },
                    exportEdit([](ExportSettings &s) { s.metadata = MetadataMode::copyright; }),
                    QStringLiteral("Solo autor y copyright") },
                { QStringLiteral("Destino"),
                    { QStringLiteral("En otra carpeta"), QStringLiteral("Junto a cada imagen") },
                    exportEdit([](ExportSettings &s) { s.useSourceFolder = true; }),
                    QStringLiteral("Junto a cada imagen") },
            } },
        { SheetKind::map, {}, nullptr,
            {
                { QStringLiteral("Estilo del mapa"),
                    { QStringLiteral("Satélite"), QStringLiteral("Mapa") },
                    [](QWidget *sheet, AppState &) {
                        view<GeoSheetView>(sheet).sheet().setMapStyleIndex(2);
                    },
                    QStringLiteral("Híbrido") },
                { QStringLiteral("Pestañas"),
                    { QStringLiteral("Lugares"), QStringLiteral("Situar") },
                    [](QWidget *sheet, AppState &) {
                        // The tab is assigned directly, unlike the setters used for the other
                        // controls of this sheet, and update() is called after the assignment.
                        GeoSheet &geo = view<GeoSheetView>(sheet).sheet();
                        geo.tab = GeoTab::route;
                        geo.update();
                    },
                    QStringLiteral("Ruta GPS") },
                { QStringLiteral("Filtro de la tira"),
                    { QStringLiteral("Todas"), QStringLiteral("Sin ubicación") },
                    [](QWidget *sheet, AppState &) {
                        view<GeoSheetView>(sheet).sheet().setStripFilter(StripFilter::inView);
                    },
                    QStringLiteral("En el mapa") },
            } },
        { SheetKind::rename, {}, nullptr,
            {
                { QStringLiteral("Separador"), { separator(1), separator(0) },
                    [separator](QWidget *sheet, AppState &) {
                        view<RenameSheet>(sheet).model().setSeparator(
                            RenameOptions::separators().at(2).value);
                    },
                    separator(2) },
                { QStringLiteral("Cifras"), { QStringLiteral("0001"), QStringLiteral("1") },
                    [](QWidget *sheet, AppState &) {
                        // Two digits give the label "01", after the click on "0001" has chosen
                        // four.
                        view<RenameSheet>(sheet).model().setDigits(2);
                    },
                    QStringLiteral("01") },
            } },
        { SheetKind::iptc, {}, nullptr,
            {
                { QStringLiteral("Pestañas"),
                    { QStringLiteral("Plantillas"), QStringLiteral("Imágenes") },
                    [](QWidget *, AppState &state) { state.iptc().setIptcTab(IPTCTab::codes); },
                    QStringLiteral("Códigos de personas") },
            } },
        { SheetKind::upload, {},
            [](QWidget *sheet, AppState &) { view<UploadSheet>(sheet).model().addServer(); },
            {
                { QStringLiteral("Tipo"), { QStringLiteral("SFTP (SSH)"), QStringLiteral("FTP") },
                    [](QWidget *sheet, AppState &) {
                        view<UploadSheet>(sheet).model().setProtocol(UploadProto::ftpsImplicit, 0);
                    },
                    QStringLiteral("FTPS implícito") },
            } },
        { SheetKind::advancedSearch, {}, nullptr,
            {
                { QStringLiteral("Buscar"),
                    { QStringLiteral("Carpetas"), QStringLiteral("Imágenes") },
                    [](QWidget *sheet, AppState &) {
                        // The click has just chosen "Carpetas", so this value moves the choice
                        // back to the segment that was checked as unchosen a moment before.
                        view<AdvancedSearchSheet>(sheet).setFindFolders(false);
                    },
                    QStringLiteral("Imágenes") },
            } },
        { SheetKind::taste, {},
            [](QWidget *, AppState &state) {
                // The best group is shown once photos have scores.
                for (const std::shared_ptr<Photo> &photo : state.visible())
                    photo->setTasteScore(50);
                // Lets pending updates run, so that the controls are there when the test looks for
                // them.
                QApplication::processEvents();
            },
            {
                { QStringLiteral("Las mejores"),
                    { QStringLiteral("El 50 %"), QStringLiteral("El 20 %") },
                    [](QWidget *, AppState &state) {
                        // Written straight to the preferences, so the sheet has to notice a change
                        // that did not come through its own control.
                        state.preferences().setValue(
                            QStringLiteral("taste.topPercent"), qint64(10));
                    },
                    QStringLiteral("El 10 %") },
            } },
        { SheetKind::crop, {},
            [](QWidget *sheet, AppState &) {
                // The orientation is chosen for a ratio that has one.
                auto *ratio = sheet->findChild<QComboBox *>(QStringLiteral("cropRatio"));
                ASSERT_NE(ratio, nullptr);
                // Setting the index from code emits currentIndexChanged just as a user's choice
                // does, provided the index really changes.
                ratio->setCurrentIndex(ratio->count() - 1);
            },
            {
                { QStringLiteral("Orientación"),
                    { QStringLiteral("cropVertical"), QStringLiteral("cropHorizontal") }, nullptr,
                    QString() },
            } },
        { std::nullopt, QStringLiteral("general"), nullptr,
            {
                { QStringLiteral("Sentido"),
                    { QStringLiteral("Descendente"), QStringLiteral("Ascendente") },
                    [](QWidget *, AppState &state) { state.setSortAscending(true); },
                    QStringLiteral("Ascendente") },
            } },
        { std::nullopt, QStringLiteral("miniaturas"), nullptr,
            {
                { QStringLiteral("Tamaños rápidos"),
                    { QStringLiteral("Grandes"), QStringLiteral("Pequeñas") },
                    [](QWidget *, AppState &state) { state.setCellSize(130); },
                    QStringLiteral("Pequeñas") },
            } },
        { std::nullopt, QStringLiteral("panel"), nullptr,
            {
                { QStringLiteral("Pestañas"),
                    { QStringLiteral("Filtro"), QStringLiteral("Información") },
                    [](QWidget *, AppState &state) {
                        state.preferences().setValue(QStringLiteral("infoTab"), 0);
                    },
                    QStringLiteral("Información") },
            } },
    };
}

// Adds to the sheets of the base fixture the windows that the router does not make: the settings
// window and the info panel.
class SegmentedLookTest : public SheetTest
{
protected:
    // Shows the window of a case and returns the widget that holds its controls.
    QWidget *open(const Case &c)
    {
        if (c.kind)
            return openSheet(*c.kind);
        // The previous window is destroyed before the next one is built, so two of them never
        // exist side by side.
        m_other.reset();
        if (c.window == QLatin1String("panel")) {
            m_other = std::make_unique<InfoPanel>(*m_state);
            m_other->resize(330, 800);
        } else {
            // Kept under its own type until the pane is selected, as m_other knows it just as a
            // QWidget.
            auto window = std::make_unique<SettingsWindow>(*m_state);
            window->selectPane(c.window);
            m_other = std::move(window);
        }
        m_other->show();
        QApplication::processEvents();
        // The fixture keeps ownership; the pointer is good until open() is called for another case
        // without a sheet kind.
        return m_other.get();
    }

    std::unique_ptr<QWidget> m_other;
};

} // namespace

TEST_F(SegmentedLookTest, TheChosenSegmentIsFilledWithTheAccent)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE((c.kind ? SheetRouter::title(*c.kind) : c.window).toStdString());
        QWidget *sheet = open(c);
        if (c.prepare)
            c.prepare(sheet, *m_state);
        for (const Control &control : c.controls) {
            SCOPED_TRACE(control.name.toStdString());
            // Looked up inside the loop, since working the previous control may have rebuilt this
            // one.
            const QList<QAbstractButton *> segments = segmentsOf(sheet, control.labels);
            // Fails with size 0 when a label was renamed or the control is not shown, and ends the
            // whole test, so later cases are not run.
            ASSERT_EQ(segments.size(), control.labels.size()) << "no such segmented control";
            QAbstractButton *segment = segments.first();
            // A disabled button ignores clicks; without this check the failure would show up later
            // as a wrong colour.
            ASSERT_TRUE(segment->isEnabled());
            // The position is in the segment's own coordinates, so the centre of its rect is right
            // wherever it lies in the control.
            QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
            QApplication::processEvents();
            // The sheet may have built the control again: it is looked up anew.
            expectChosen(sheet, control.labels, control.labels.at(0), control.labels.at(1));
            if (!control.change)
                continue;
            control.change(sheet, *m_state);
            QApplication::processEvents();
            // The roles turn round: the segment that was clicked is now the one that must have
            // lost the accent.
            expectChosen(sheet, control.labels, control.changed, control.labels.at(0));
        }
    }
}

// A disabled picker dims its chosen segment without losing it: less of the accent than when the
// picker can be used, yet still told apart from the segment not chosen.
TEST(SegmentedLook, ADisabledPickerDimsItsChosenSegment)
{
    QWidget window;
    // Fixes the backdrop, so the colours compared below do not depend on the desktop's palette.
    window.setStyleSheet(QStringLiteral("background: #1e1e1e;"));
    const QStringList labels { QStringLiteral("Sí"), QStringLiteral("No") };
    auto *picker = new SegmentedPicker(SegmentedPicker::indexed(labels), &window);
    picker->setValue(0);
    window.resize(240, 60);
    // The window has no layout, so the picker keeps the size given here.
    picker->resize(200, 28);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    const QList<QAbstractButton *> segments = segmentsOf(picker, labels);
    ASSERT_EQ(segments.size(), 2);
    QAbstractButton *chosen = segments.at(0);
    QAbstractButton *other = segments.at(1);
    // A pixel beside the text, near the segment's leading edge, as the picker draws itself.
    const auto look = [picker](QAbstractButton *segment) {
        const QImage image = picker->grab().toImage();
        // Six units in from the left edge at half height. For a segment at (100, 0) and 28 high
        // that is (106, 14), turned into device pixels on the next line.
        const QPoint at = segment->pos() + QPoint(6, segment->height() / 2);
        return image.pixelColor(QPointF(at * image.devicePixelRatio()).toPoint());
    };
    EXPECT_GE(accentShare(chosen), 0.5);
    // Must be read before the picker is disabled, as each look() grabs the picker in its current
    // state.
    const QColor enabledLook = look(chosen);

    picker->setEnabled(false);
    QApplication::processEvents();
    const QColor dimmed = look(chosen);
    const QColor plain = look(other);
    // Dimming has to move nearly all of the fill more than 24 away from the accent in at least one
    // channel.
    EXPECT_LE(accentShare(chosen), 0.05) << "the chosen segment is not dimmed";
    EXPECT_NE(dimmed, enabledLook);
    const QColor accent = accentColor();
    const auto distance = [&accent](const QColor &c) {
        // The sum of the three channel differences. With an accent of (0, 120, 240), a dimmed (20,
        // 80, 140) is 20 + 40 + 100 = 160 away and a plain (30, 30, 30) is 30 + 90 + 210 = 330
        // away, so the dimmed one is closer.
        return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
            + std::abs(c.blue() - accent.blue());
    };
    // Strictly less, so a picker whose two segments look the same when disabled fails here, even
    // though it would pass the two checks above.
    EXPECT_LT(distance(dimmed), distance(plain)) << "the chosen segment is lost when disabled";
}
