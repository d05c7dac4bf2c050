#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class CoreState;
class FadeOverlay;
class Preferences;
class QAbstractButton;
class QStackedLayout;
class SettingsTabButton;
class ToastView;

// One pane of the settings window's list.
struct SettingsPane
{
    QString id; // stored in "settingsTab" while the pane is shown; names its help section
    QString title; // the text of its button
    QString icon; // a design symbol name
};

// The settings window: the list of panes on the left, the chosen pane on the right, at a fixed
// content size of 1180 × 860. The pane shown is the stored "settingsTab" ("general" when none;
// one that names no pane shows General with no button selected), and choosing a pane stores it.
// A pane is built each time it comes on show and deleted when another is chosen or the window
// closes, so nothing of a pane's own outlives it; a pane the user chooses fades in over the one
// before in 0.15 s, eased out. The link at the foot of the list opens the
// manual at "ajustes-" and the stored id. Esc without modifiers closes the window. A window made
// over the state shows the state's toast at its foot too: what a pane's command did is said
// where the user is, not only in the main window behind.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    // Makes the pane of an id, unparented; every id it does not know gives General.
    using PaneFactory = std::function<QWidget *(const QString &id)>;

    // The panes of the application (makeSettingsPane) over the state's preferences.
    explicit SettingsWindow(CoreState &state, QWidget *parent = nullptr);
    // The panes `makePane` makes, over `preferences`.
    SettingsWindow(Preferences &preferences, PaneFactory makePane, QWidget *parent = nullptr);

    // The panes of the list, top to bottom.
    static const QList<SettingsPane> &panes();
    // The size of the window's content.
    static QSize contentSize() { return QSize(1180, 860); }

    // The id of the pane on show: the stored "settingsTab", "general" when none is stored.
    QString tab() const;
    // Shows the pane with that id, crossfading from the one before, and stores it.
    void selectPane(const QString &id);
    // The help section of the pane on show: "ajustes-" and tab().
    QString helpSection() const;

    // The pane on show; null while the window is hidden.
    QWidget *paneContent() const { return m_pane; }
    // The list's buttons, in the order of panes().
    const QList<SettingsTabButton *> &tabButtons() const { return m_buttons; }
    QAbstractButton *helpLink() const { return m_helpLink; }
    // The crossfade over the pane area when the user chooses another pane.
    FadeOverlay *paneFade() const { return m_paneFade; }

    // How long a chosen pane takes to fade in over the one before.
    static constexpr int kPaneFadeMs = 150;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makePaneList();
    // Marks the button of the stored pane, none when it names no pane.
    void markStoredPane();
    // Builds the stored pane unless it is the one on show.
    void buildStoredPane();
    void discardPane();
    // Shows the state's toast, or hides the one shown.
    void refreshToast();
    void placeToast();

    Preferences &m_preferences;
    PaneFactory m_makePane;
    QList<SettingsTabButton *> m_buttons;
    QAbstractButton *m_helpLink = nullptr;
    QStackedLayout *m_paneArea = nullptr;
    FadeOverlay *m_paneFade = nullptr;
    QPointer<QWidget> m_pane;
    // The stored id the pane on show was built for.
    QString m_paneTab;
    CoreState *m_state = nullptr;
    ToastView *m_toast = nullptr;
};
