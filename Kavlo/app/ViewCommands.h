#pragma once

#include "app/MenuBuilder.h"

#include "marks/ColorClass.h"

#include <QObject>

class AppState;
class QAction;
class QActionGroup;
class QMenu;
enum class SharpFilter;

// The "Visualización" menu: view modes, zoom, sorting, quick filters, going to photos, the side
// columns, the second screen and the display options.
class ViewCommands final : public QObject
{
    Q_OBJECT

public:
    // One display option of "Mostrar en pantalla": its stored setting, the value when never
    // stored, its title and its key equivalent (empty for none).
    struct DisplayOption
    {
        const char *key;
        bool fallback;
        const char *title;
        const char *keySymbols;
    };
    static const QList<DisplayOption> &displayOptions();

    explicit ViewCommands(AppState &state, QObject *parent = nullptr);

    void build(QMenu *view);
    // Titles, check marks and enabled states from the state and the settings as they are now.
    void update();

    // "Mostrar solo": each edits one field of a copy of the filter and applies the copy.
    static void showColoured(AppState &state);
    static void toggleColorFilter(AppState &state, ColorClass color);
    static void setMinRating(AppState &state, int stars);
    static void showBurstBests(AppState &state);
    static void showNewOnly(AppState &state);
    static void showSharpness(AppState &state, SharpFilter sharp);
    static void reapplyFilter(AppState &state);

    // "Ir a": the next or previous photo with a colour label, the next one with no colour and
    // no stars (never wrapping around, a message at the end), the first and the last.
    static void goToNextWithColor(AppState &state);
    static void goToPreviousWithColor(AppState &state);
    static void goToNextUnmarked(AppState &state);
    static void goToFirst(AppState &state);
    static void goToLast(AppState &state);

    // The two side columns, each stored under its own setting.
    enum class Column { sidebar, info };
    static void toggleStoredFlag(AppState &state, Column column);
    static void toggleSecondScreen(AppState &state);

private:
    AppState &m_state;
    QList<QAction *> m_needVisible;
    QMenu *m_goTo = nullptr;
    QActionGroup *m_sortKeys = nullptr;
    QActionGroup *m_sortDirections = nullptr;
    QAction *m_sidebar = nullptr;
    QAction *m_info = nullptr;
    QAction *m_secondScreen = nullptr;
    QList<QAction *> m_options;
    QList<MenuBuilder::LabelTitle> m_labelTitles;
};
