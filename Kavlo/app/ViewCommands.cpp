/*
 * Builds the view menu and carries out its commands on AppState. build creates the actions once
 * and keeps those whose state can change; update then copies the enabled states, ticks and titles
 * from the state and the preferences into them. The static commands need no menu: the filter ones
 * go through editFilter, and those that look for a photo go through goToMatching. Actions change
 * the state and not the menu, so update has to run again before the menu shows the new state.
 */
#include "app/ViewCommands.h"

#include "app/SecondScreen.h"
#include "focus/FocusState.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/SortKey.h"
#include "platform/prefs/Preferences.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace MenuBuilder;

namespace {

QString stars(int count)
{
    return QString(count, QChar(0x2605));
}

// Changes a copy and hands it back whole, so that applyFilter runs once for each command and the
// fields that `change` leaves alone keep their values.
void editFilter(AppState &state, const std::function<void(PhotoFilter &)> &change)
{
    PhotoFilter filter = state.filter();
    change(filter);
    state.applyFilter(filter);
}

// Steps from the current photo in `direction` to the first photo that passes `matches`; a
// message when none does before the end of the list.
void goToMatching(AppState &state, int direction, const std::function<bool(const Photo &)> &matches)
{
    const int count = int(state.visible().size());
    if (count == 0)
        return;
    const int current = state.currentIndex();
    // Starts beside the current photo, so that repeating the command moves on even when the
    // current one matches. The loop has no end condition of its own; the range check inside ends
    // it at either end of the list, without wrapping round.
    for (int j = current + direction;; j += direction) {
        if (j < 0 || j >= int(state.visible().size())) {
            state.showToast(QStringLiteral("No hay más imágenes así en esa dirección"));
            return;
        }
        if (matches(*state.visible().at(j))) {
            // moveCurrent takes a distance and not an index: from 4 to a match at 7 it gets 3, and
            // going back to 2 it gets -2.
            state.moveCurrent(j - current, false);
            return;
        }
    }
}

} // namespace

// build and update both walk this table, so a new option needs one row here. The key is the name
// of the preference, and the fallback stands for it until a value has been stored.
const QList<ViewCommands::DisplayOption> &ViewCommands::displayOptions()
{
    // In the order of the submenu; null rows are dividers.
    static const QList<DisplayOption> options {
        { "thumbBoxes", true, "Recuadros en las miniaturas", "" },
        { "thumbOnlyImage", false, "Solo imagen (sin nombre ni datos)", "" },
        { "gridFolders", true, "Subcarpetas en la rejilla", "" },
        { "gridOtherFiles", false, "Otros archivos (PDF, documentos…)", "" },
        { nullptr, false, nullptr, nullptr },
        { "showThumbNames", true, "Nombres bajo las miniaturas", "" },
        { "showThumbInfo", true, "Datos bajo las miniaturas", "" },
        { "showInfoBar", true, "Barra de datos en la vista grande", "" },
        { "labelCircle", true, "Círculo de etiqueta en la vista grande", "" },
        { "perfHUD", false, "Medidor de velocidad", "⌥⌘p" },
        { nullptr, false, nullptr, nullptr },
        { "showClipping", false, "Luces y sombras recortadas  (J)", "" },
        { "showPeaking", false, "Realce de enfoque  (P)", "" },
        { "showFacePanel", false, "Panel de caras  (V)", "" },
    };
    return options;
}

ViewCommands::ViewCommands(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{ }

void ViewCommands::build(QMenu *view)
{
    // The lambdas below capture this reference, so the state must live as long as the menu's
    // actions can be triggered.
    AppState &state = m_state;
    // Collects the actions that make no sense without photos; update disables them together when
    // the visible list is empty. Assigned here and extended below, so a second build would start
    // the list afresh.
    m_needVisible = {
        item(view, QStringLiteral("Miniaturas  (Esc)"), QString(),
            [&state] { state.switchMode(ViewMode::grid); }),
        item(view, QStringLiteral("Vista grande  (Espacio)"), QString(),
            [&state] { state.switchMode(ViewMode::preview); }),
        item(view, QStringLiteral("Comparar la selección  (C)"), QString(),
            [&state] { state.compare(); }),
    };
    view->addSeparator();
    m_needVisible += {
        item(view, QStringLiteral("Ajustar a la ventana"), QStringLiteral("⌥⌘0"),
            [&state] { state.zoomTo(std::nullopt); }),
        item(view, QStringLiteral("Tamaño real 100 %  (Z)"), QStringLiteral("⌥⌘1"),
            [&state] { state.zoomTo(100.0); }),
        item(view, QStringLiteral("Más grande"), QStringLiteral("⌘+"),
            [&state] { state.stepZoom(1); }),
        item(view, QStringLiteral("Más pequeño"), QStringLiteral("⌘-"),
            [&state] { state.stepZoom(-1); }),
    };
    view->addSeparator();

    QMenu *sort = submenu(view, QStringLiteral("Ordenar por"));
    m_sortKeys = new QActionGroup(sort);
    m_sortKeys->setExclusive(true);
    for (const SortKey key : SortKeys::allCases()) {
        // Choosing a key keeps the direction, and choosing a direction further down keeps the key.
        QAction *option = pickerItem(sort, m_sortKeys, SortKeys::title(key),
            [&state, key] { state.setSort(key, state.sortAscending()); });
        // The raw value lets update find the action for the current key without relying on the
        // order of the menu.
        option->setData(SortKeys::rawValue(key));
    }
    sort->addSeparator();
    m_sortDirections = new QActionGroup(sort);
    m_sortDirections->setExclusive(true);
    // The direction is stored as a bool in the action, which update compares with sortAscending().
    pickerItem(sort, m_sortDirections, QStringLiteral("Ascendente"), [&state] {
        state.setSort(state.sortKey(), true);
    })->setData(true);
    pickerItem(sort, m_sortDirections, QStringLiteral("Descendente"), [&state] {
        state.setSort(state.sortKey(), false);
    })->setData(false);

    QMenu *only = submenu(view, QStringLiteral("Mostrar solo"));
    item(only, QStringLiteral("Todas"), QStringLiteral("⇧⌘l"), [&state] { state.showAll(); });
    item(
        only, QStringLiteral("Las que tienen color"), QString(), [&state] { showColoured(state); });
    QMenu *oneColour = submenu(only, QStringLiteral("De un color"));
    for (const ColorClass color : ColorClasses::allColors()) {
        // Created without a title, as updateLabelTitles sets it from the entry added below each
        // time update runs.
        QAction *action = item(
            oneColour, QString(), QString(), [&state, color] { toggleColorFilter(state, color); });
        m_labelTitles.append({ action, ColorClasses::rawValue(color), QString(), QString() });
    }
    oneColour->addSeparator();
    item(oneColour, QStringLiteral("Sin color"), QString(),
        [&state] { toggleColorFilter(state, ColorClass::none); });
    QMenu *withStars = submenu(only, QStringLiteral("Con estrellas"));
    for (int n = 1; n <= 5; ++n) {
        // Five stars can't be exceeded, so that row has no "o más": 3 reads "★★★ o más" and 5 just
        // "★★★★★".
        item(withStars, stars(n) + (n < 5 ? QStringLiteral(" o más") : QString()), QString(),
            [&state, n] { setMinRating(state, n); });
    }
    item(only, QStringLiteral("La mejor de cada ráfaga"), QString(),
        [&state] { showBurstBests(state); });
    item(only, QStringLiteral("Las nuevas (llegadas con la carpeta abierta)"), QString(),
        [&state] { showNewOnly(state); });
    item(only, QStringLiteral("Las desenfocadas o movidas"), QString(),
        [&state] { showSharpness(state, SharpFilter::blurry); });
    item(only, QStringLiteral("Las de ojos cerrados"), QString(),
        [&state] { showSharpness(state, SharpFilter::eyesClosed); });
    only->addSeparator();
    item(only, QStringLiteral("Volver a aplicar el filtro"), QStringLiteral("⌘l"),
        [&state] { reapplyFilter(state); });

    m_goTo = submenu(view, QStringLiteral("Ir a"));
    item(m_goTo, QStringLiteral("Siguiente con color"), QStringLiteral("⌥⌘→"),
        [&state] { goToNextWithColor(state); });
    item(m_goTo, QStringLiteral("Anterior con color"), QStringLiteral("⌥⌘←"),
        [&state] { goToPreviousWithColor(state); });
    item(m_goTo, QStringLiteral("Siguiente sin marcar"), QStringLiteral("⇧⌥⌘→"),
        [&state] { goToNextUnmarked(state); });
    item(m_goTo, QStringLiteral("Siguiente cara al 100 %  (F)"), QString(),
        [&state] { state.focus().cycleFaceFocus(); });
    m_goTo->addSeparator();
    item(m_goTo, QStringLiteral("Primera imagen  (Inicio)"), QString(),
        [&state] { goToFirst(state); });
    item(m_goTo, QStringLiteral("Última imagen  (Fin)"), QString(), [&state] { goToLast(state); });
    view->addSeparator();

    // This action and the next two get their titles in update, since the wording depends on
    // whether the part is showing.
    m_sidebar = item(view, QString(), QStringLiteral("⌃⌘s"),
        [&state] { toggleStoredFlag(state, Column::sidebar); });
    m_info = item(view, QString(), QStringLiteral("⌥⌘i"),
        [&state] { toggleStoredFlag(state, Column::info); });
    m_secondScreen
        = item(view, QString(), QStringLiteral("⌥⌘2"), [&state] { toggleSecondScreen(state); });
    QMenu *display = submenu(view, QStringLiteral("Mostrar en pantalla"));
    // Dividers add no action to m_options, so its indexes count only the rows with a key. update
    // skips the same rows to stay in step.
    for (const DisplayOption &option : displayOptions()) {
        if (!option.key) {
            display->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(option.key);
        const bool fallback = option.fallback;
        // The key and the fallback are copied into the lambda. The key becomes a QString that
        // serves both the preference and the action's data.
        QAction *action = checkItem(display, QString::fromUtf8(option.title),
            QString::fromUtf8(option.keySymbols), [&state, key, fallback](bool) {
                Preferences &preferences = state.preferences();
                // The new value is the opposite of the stored one, and the action's own tick is
                // ignored, so a tick that is out of date can't store the wrong value. For an
                // option never stored whose fallback is true, the first click stores false.
                preferences.setValue(key, !preferences.boolValue(key).value_or(fallback));
            });
        action->setData(key);
        m_options.append(action);
    }
    // Comes last because it needs every action and both groups to exist; it supplies the titles
    // left empty above.
    update();
}

// Needs build to have run: the menu, the groups and the option list are used without a check.
void ViewCommands::update()
{
    const bool anyVisible = !m_state.visible().isEmpty();
    for (QAction *action : std::as_const(m_needVisible))
        action->setEnabled(anyVisible);
    // Disabling the action that stands for the submenu closes off the whole of it, so its items
    // need no handling of their own.
    m_goTo->menuAction()->setEnabled(anyVisible);

    const QString key = SortKeys::rawValue(m_state.sortKey());
    const QList<QAction *> keys = m_sortKeys->actions();
    // Ticks are set from the state and not left to the clicks, because the order can be changed
    // without this menu.
    for (QAction *option : keys)
        option->setChecked(option->data().toString() == key);
    const QList<QAction *> directions = m_sortDirections->actions();
    for (QAction *option : directions)
        option->setChecked(option->data().toBool() == m_state.sortAscending());

    setTitle(m_sidebar,
        m_state.showSidebar() ? QStringLiteral("Ocultar la columna de carpetas")
                              : QStringLiteral("Mostrar la columna de carpetas"));
    setTitle(m_info,
        m_state.showInfo() ? QStringLiteral("Ocultar el panel de información")
                           : QStringLiteral("Mostrar el panel de información"));
    setTitle(m_secondScreen,
        m_state.secondScreenOn() ? QStringLiteral("Cerrar la vista grande de la segunda pantalla")
                                 : QStringLiteral("Vista grande en la segunda pantalla"));

    const Preferences &preferences = m_state.preferences();
    int row = 0;
    for (const DisplayOption &option : displayOptions()) {
        if (!option.key)
            continue;
        // The row moves on for options alone and not for dividers: the fifth entry of the table is
        // a divider, so the sixth is the action at index 4.
        m_options.at(row++)->setChecked(
            preferences.boolValue(QString::fromLatin1(option.key)).value_or(option.fallback));
    }
    updateLabelTitles(m_labelTitles);
}

void ViewCommands::showColoured(AppState &state)
{
    editFilter(state, [](PhotoFilter &filter) {
        const QList<ColorClass> &colors = ColorClasses::allColors();
        // Replaces the colours chosen before instead of adding to them; the other conditions of
        // the filter stay.
        filter.colors = QSet<ColorClass>(colors.cbegin(), colors.cend());
    });
}

void ViewCommands::toggleColorFilter(AppState &state, ColorClass color)
{
    // Works as a set, so colours add up: choosing a second one keeps the first, and choosing one
    // again takes it out. ColorClass::none is an ordinary member here, which lets photos without a
    // label be combined with coloured ones.
    editFilter(state, [color](PhotoFilter &filter) {
        if (filter.colors.contains(color))
            filter.colors.remove(color);
        else
            filter.colors.insert(color);
    });
}

void ViewCommands::setMinRating(AppState &state, int stars)
{
    // Sets the value outright, so choosing the same number again changes nothing; it doesn't
    // switch off as a colour does.
    editFilter(state, [stars](PhotoFilter &filter) { filter.minRating = stars; });
}

void ViewCommands::showBurstBests(AppState &state)
{
    editFilter(state, [](PhotoFilter &filter) { filter.burstBestOnly = true; });
}

void ViewCommands::showNewOnly(AppState &state)
{
    editFilter(state, [](PhotoFilter &filter) { filter.newOnly = true; });
}

void ViewCommands::showSharpness(AppState &state, SharpFilter sharp)
{
    editFilter(state, [sharp](PhotoFilter &filter) { filter.sharp = sharp; });
}

void ViewCommands::reapplyFilter(AppState &state)
{
    // The empty change passes the current filter to applyFilter again, for photos whose marks have
    // changed since it was last applied.
    editFilter(state, [](PhotoFilter &) {});
}

void ViewCommands::goToNextWithColor(AppState &state)
{
    goToMatching(
        state, 1, [](const Photo &photo) { return photo.colorClass() != ColorClass::none; });
}

void ViewCommands::goToPreviousWithColor(AppState &state)
{
    goToMatching(
        state, -1, [](const Photo &photo) { return photo.colorClass() != ColorClass::none; });
}

void ViewCommands::goToNextUnmarked(AppState &state)
{
    goToMatching(state, 1, [](const Photo &photo) {
        // Both marks have to be missing: a photo with a star and no colour is passed over, and so
        // is one with a colour and no star.
        return photo.colorClass() == ColorClass::none && photo.rating() == 0;
    });
}

void ViewCommands::goToFirst(AppState &state)
{
    // Goes back by the length of the whole list, which is enough from any position: with 120
    // photos and index 5 it asks for -120. It relies on moveCurrent to stop at the first photo.
    // goToLast does the same forwards.
    state.moveCurrent(-int(state.visible().size()), false);
}

void ViewCommands::goToLast(AppState &state)
{
    state.moveCurrent(int(state.visible().size()), false);
}

// Reads the flag at the time of the call and sets the opposite. Any column other than the sidebar
// is handled as the information panel.
void ViewCommands::toggleStoredFlag(AppState &state, Column column)
{
    // The setters store the setting of the same name on every assignment.
    if (column == Column::sidebar)
        state.setShowSidebar(!state.showSidebar());
    else
        state.setShowInfo(!state.showInfo());
}

void ViewCommands::toggleSecondScreen(AppState &state)
{
    // The window belongs to the shared SecondScreen, so the menu keeps no pointer to it; update
    // reads secondScreenOn() for the title.
    SecondScreen::shared().toggle(state);
}
