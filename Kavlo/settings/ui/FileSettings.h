#pragma once

#include <QWidget>

class CoreState;
class Preferences;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The files pane of the settings window ("archivos"): what copying and moving do with a name
// that already exists, whether a card with images opens the import, whether the Trash asks
// first, and three clean-ups: the import history (deleted in the background; a history that
// could not be deleted is said so and can be tried again), the recent destinations and the
// favourites added to the folder column.
class FileSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit FileSettings(CoreState &state, QWidget *parent = nullptr);

    // The import history was forgotten while this pane is shown.
    bool historyCleared() const { return m_historyCleared; }

    // "Olvidar las imágenes ya importadas": deletes the import history in the background.
    void forgetImportHistory();
    // "Borrar la lista": no recent destinations, stored as an empty list.
    void clearRecentDestinations();
    // "Quitar los favoritos añadidos": no favourite folders stored; the folder column follows.
    void removeAddedFavorites();

Q_SIGNALS:
    // The import history was deleted (`cleared`), or could not be.
    void importHistoryForgotten(bool cleared);

private:
    void refresh();
    void refreshDestinations();
    void refreshHistory();

    CoreState &m_state;
    Preferences &m_preferences;
    bool m_historyCleared = false;
    bool m_clearingHistory = false;
    bool m_historyFailed = false;
    QComboBox *m_conflictPolicy = nullptr;
    QCheckBox *m_offerIngest = nullptr;
    QCheckBox *m_confirmTrash = nullptr;
    QPushButton *m_forgetHistory = nullptr;
    QLabel *m_historyError = nullptr;
    QLabel *m_destinationCount = nullptr;
    QPushButton *m_clearDestinations = nullptr;
};
