#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class Preferences;
class QListWidget;
class QStackedWidget;

// One pane of the settings window.
struct SettingsPane
{
    QString id;    // stored in "settingsTab" while the pane is shown
    QString title;
    QString icon;  // a design symbol name
};

// The settings window: a list of panes and the pane chosen, kept in the stored setting
// "settingsTab" (default "general"). A pane's view is made the first time it is shown. Esc
// without modifiers closes the window.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(Preferences &preferences, QWidget *parent = nullptr);

    void addPane(const SettingsPane &pane, std::function<QWidget *()> make);
    // The id of the pane shown, or an empty string when there is no pane yet.
    QString currentPane() const;

private:
    void showStoredPane();
    void showPane(int row);

    struct Entry
    {
        SettingsPane pane;
        std::function<QWidget *()> make;
        QWidget *view = nullptr;
    };

    Preferences &m_preferences;
    QList<Entry> m_entries;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
};
