#pragma once

#include "ingest/IngestSheetModel.h"

#include <QWidget>

class AppState;
class ElidedLabel;
class IngestFreeSpace;
class NamePatternEditor;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The card-import sheet: the header, then either the set-up area (source on the left;
// destinations, folders, names and options on the right; the bottom bar with the import button)
// or, once a run has started, the run area (progress, then the result). It draws what its
// IngestSheetModel holds and what the ingest texts make of it, and redraws on every change.
// While a run copies or verifies the dialog refuses to close (Escape and the window's close
// button do nothing): the run pane's "Cancelar" stops it, and "Cerrar" closes afterwards.
class IngestSheet final : public QWidget
{
    Q_OBJECT

public:
    // The sheet of `state`'s main window, on the system's cards, scans and ejector.
    IngestSheet(AppState &state, QDialog &dialog);
    // The same with the caller's hooks (tests); `openFolder` and `wroteFolders` are filled in
    // when empty.
    IngestSheet(AppState &state, QDialog &dialog, IngestSheetModel::Hooks hooks);
    ~IngestSheet() override;

    // The starting size from the visible frame of the focus window's screen, else of the
    // primary screen, else from no screen at all (ingestSheetSize).
    static QSize defaultSize();

    IngestSheetModel &model() const { return *m_model; }
    // The area shown: 0 set-up, 1 run.
    int areaIndex() const;
    QPushButton *importButton() const { return m_import; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeSetupArea();
    QWidget *makeSourcePane();
    QWidget *makeDestinationPane();
    QWidget *makeFoldersPane();
    QWidget *makeNamesPane();
    QWidget *makeOptionsPane();
    QWidget *makeBottomBar();
    QWidget *makeRunArea();
    QWidget *makeProgressPane();
    QWidget *diskChooser(QLabel *&name, QLabel *&path, QLabel *&free,
        const std::function<void(const QString &)> &store);

    void scheduleRefresh();
    void refresh();
    void refreshSource();
    void refreshDestinations(const QList<PlannedFile> &plan);
    void refreshFolders(const QList<PlannedFile> &plan);
    void refreshNames(const QList<PlannedFile> &plan);
    void refreshOptions();
    void refreshBar(const QList<PlannedFile> &plan);
    void refreshRun();
    void refreshProgress();
    void rebuildResult();

    void chooseFolder();
    void chooseDiskFolder(const std::function<void(const QString &)> &store);
    void openInApp(const QString &folder);

    AppState &m_state;
    QDialog &m_dialog;
    IngestSheetModel *m_model = nullptr;
    IngestFreeSpace *m_freeSpace = nullptr;
    bool m_refreshPending = false;

    QStackedWidget *m_areas = nullptr;

    QLabel *m_noCards = nullptr;
    QVBoxLayout *m_cardRows = nullptr;
    QStringList m_shownRows;
    QWidget *m_scanningLine = nullptr;
    QVBoxLayout *m_summaryRows = nullptr;
    QWidget *m_summary = nullptr;

    QLabel *m_workName = nullptr;
    QLabel *m_workPath = nullptr;
    QLabel *m_workFree = nullptr;
    QCheckBox *m_backupSwitch = nullptr;
    QWidget *m_backupRow = nullptr;
    QLabel *m_backupName = nullptr;
    QLabel *m_backupPath = nullptr;
    QLabel *m_backupFree = nullptr;

    QComboBox *m_structure = nullptr;
    QLineEdit *m_session = nullptr;
    ElidedLabel *m_folderLine = nullptr;

    QCheckBox *m_rename = nullptr;
    QLabel *m_renameHint = nullptr;
    NamePatternEditor *m_editor = nullptr;
    QWidget *m_previewBox = nullptr;
    QVBoxLayout *m_previewRows = nullptr;

    QCheckBox *m_fullVerify = nullptr;
    QCheckBox *m_skipImported = nullptr;
    QCheckBox *m_includeVideo = nullptr;
    QCheckBox *m_ejectAfter = nullptr;
    QCheckBox *m_openAfter = nullptr;
    QComboBox *m_template = nullptr;

    QLabel *m_barIcon = nullptr;
    QLabel *m_barText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_import = nullptr;

    QStackedWidget *m_runPanes = nullptr;
    QWidget *m_steps = nullptr;
    QLabel *m_runTitle = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_countText = nullptr;
    QLabel *m_speedText = nullptr;
    QLabel *m_nameLine = nullptr;
    QLabel *m_verifyNote = nullptr;
    QWidget *m_result = nullptr;
};
