#pragma once

#include "catalog/CatalogRecords.h"
#include "model/CatalogProgress.h"

#include <QWidget>

#include <optional>

class CoreState;
class HelpButton;
class QCheckBox;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The disk catalogue as the user manages it: the catalogued volumes with their count, date,
// size and whether they are connected; cataloguing a mounted volume or the volume of a chosen
// folder; bringing a connected one up to date; removing one after a confirmation in its row; the
// running run with "Detener"; the update on mount; and the search over the catalogue. The
// catalogue sheet of the main window, or (`embedded`) a pane of the settings window.
class CatalogPanel final : public QWidget
{
    Q_OBJECT

public:
    // `dialog` is the sheet that shows it; none for the settings pane.
    CatalogPanel(
        CoreState &state, bool embedded, QDialog *dialog = nullptr, QWidget *parent = nullptr);
    ~CatalogPanel() override;

    const QList<CatalogSummary> &list() const { return m_list; }
    const QList<MountedVolume> &volumes() const { return m_volumes; }
    const std::optional<QString> &confirmDelete() const { return m_confirmDelete; }
    // The mounted volumes that are not in the catalogue yet.
    QList<MountedVolume> uncatalogued() const;

    QWidget *progressRow() const { return m_progressRow; }
    QLabel *progressLabel() const { return m_progressLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QToolButton *addMenuButton() const { return m_add; }
    QPushButton *searchButton() const { return m_search; }
    QCheckBox *autoUpdateSwitch() const { return m_autoUpdate; }
    QWidget *listBox() const { return m_listBox; }
    // The sheet's help button; none in the settings pane.
    HelpButton *helpButton() const { return m_help; }
    // Why the last disk chosen to be added was not; hidden when there is nothing to say.
    QLabel *notice() const { return m_notice; }

    // Reads the catalogued volumes off the main thread, then the mounted ones.
    void reload();
    // Asks to confirm the removal of a volume's row, or (none) takes the request back.
    void setConfirmDelete(const std::optional<QString> &uuid);
    // Removes a volume from the catalogue (not its images) and reloads.
    void removeVolume(const QString &uuid);
    void searchInCatalog();
    // Catalogues the volume that holds `folder`; a volume without an identifier is not
    // catalogued, and the panel says why.
    void catalogueFolder(const QString &folder);

    // "Catalogando «name»: phase · 3 de 40".
    static QString progressText(const CatalogProgress &progress);
    // "12 imágenes · al día el 14/12/26 7:05 · 48 KB".
    static QString rowDetailText(const CatalogSummary &summary);
    // A size as every size of the application is written (ThumbFields::fileSizeText).
    static QString byteCount(qint64 bytes);
    // "No se puede catalogar «name»: su disco no tiene identificador (UUID)…".
    static QString noIdentifierText(const QString &folder);

Q_SIGNALS:
    // A reload has set both lists.
    void reloaded();

private:
    void rebuild();
    void addFromFolder();

    CoreState &m_state;
    bool m_embedded = false;
    QDialog *m_dialog = nullptr;
    QList<CatalogSummary> m_list;
    QList<MountedVolume> m_volumes;
    std::optional<QString> m_confirmDelete;
    QWidget *m_progressRow = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QWidget *m_listBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QToolButton *m_add = nullptr;
    QPushButton *m_search = nullptr;
    QCheckBox *m_autoUpdate = nullptr;
    HelpButton *m_help = nullptr;
    QLabel *m_notice = nullptr;
};
