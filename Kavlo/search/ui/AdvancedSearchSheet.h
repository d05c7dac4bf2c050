#pragma once

#include "search/SavedSearch.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppState;
class FolderFinder;
class FolderSearchCenter;
class QDialog;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ScopeSection;
class SearchSideList;
class SegmentedPicker;

// The advanced search window: beside the side list of saved, recent and example searches, a
// header with the mode picker ("Imágenes", "Carpetas") and the help button, the mode's content
// (where to search and the conditions, or the folder-name finder) and a footer that saves the
// search under a name, removes an applied search, cancels or searches. It edits the state's
// draft, scope and other folder in place, so closing never drops an edit. 1200 x 820, smaller on a
// smaller screen. Closes through its dialog: "Cancelar" and Escape reject it.
class AdvancedSearchSheet final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 820;
    static constexpr int kSideWidth = 260;
    // The header's symbol of the mode, in points.
    static constexpr double kIconPoints = 22;

    // What answers the folder chooser instead of the user: it gets the dialog, set up and not yet
    // shown, and accepts or rejects it. Tests only.
    using ChooserRunner = std::function<void(QFileDialog &)>;
    static void setChooserRunnerForTesting(ChooserRunner runner);

    AdvancedSearchSheet(AppState &state, QDialog &dialog);
    ~AdvancedSearchSheet() override;

    // The size for a screen whose available area is `available` (none: the full size).
    static QSize preferredSize(const std::optional<QSize> &available);

    bool findsFolders() const { return m_findFolders; }
    // Switches between images and folders. The folder-name field takes the keys only when it is
    // clicked: switching leaves the focus where it is, or drops it with the page it hides.
    void setFindFolders(bool findFolders);
    bool isNaming() const { return m_naming; }
    const QList<SavedSearch> &saved() const { return m_saved; }
    const QList<SavedSearch> &recent() const { return m_recent; }
    FolderSearchCenter &folders() const { return *m_folders; }

    SegmentedPicker *modePicker() const { return m_modePicker; }
    // The header's symbol of the mode, on its tile.
    QLabel *iconLabel() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    ScopeSection *scopeSection() const { return m_scope; }
    FolderFinder *folderFinder() const { return m_finder; }
    SearchSideList *sideList() const { return m_side; }
    QPushButton *saveSearchButton() const { return m_startNaming; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *saveNameButton() const { return m_saveName; }
    QPushButton *cancelNameButton() const { return m_cancelName; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *searchButton() const { return m_search; }
    // The chooser of the other folder while it is open.
    QFileDialog *chooser() const;

    // The footer's actions and the chooser of the other folder.
    void startNaming();
    void cancelNaming();
    void saveNamedSearch();
    void runSearch();
    void removeAdvancedFilter();
    void cancel();
    void chooseOtherFolder();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeImagesContent();
    QWidget *makeFooter();
    void scopeChanged();
    void otherFolderChosen(int result);
    void loadSearch(const SavedSearch &search);
    void deleteSavedSearch(const SavedSearch &search);
    void refresh();

    AppState &m_state;
    QDialog &m_dialog;
    QList<SavedSearch> m_saved;
    QList<SavedSearch> m_recent;
    bool m_naming = false;
    bool m_findFolders = false;
    FolderSearchCenter *m_folders = nullptr;
    QPointer<QFileDialog> m_chooser;

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    SegmentedPicker *m_modePicker = nullptr;
    QStackedWidget *m_content = nullptr;
    ScopeSection *m_scope = nullptr;
    FolderFinder *m_finder = nullptr;
    SearchSideList *m_side = nullptr;
    QPushButton *m_startNaming = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_saveName = nullptr;
    QPushButton *m_cancelName = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_search = nullptr;
};
