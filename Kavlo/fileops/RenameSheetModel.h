#pragma once

#include "fileops/BatchRename.h"
#include "fileops/RenameOptions.h"
#include "fileops/RenameRows.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class CoreState;
class Preferences;

// The rename preview as a list: one row per target, the RenameRow in RenameSheetModel::RowRole.
class RenamePreviewModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<RenameRow> &rows() const { return m_rows; }
    // New rows: the count of targets never changes while the sheet is open, so an equal count
    // only tells the views that every row changed.
    void setRows(const QList<RenameRow> &rows);

private:
    QList<RenameRow> m_rows;
};

Q_DECLARE_METATYPE(RenameRow)

// The rename sheet without its window: the targets (the selected photos when it opens), the
// options (stored settings and the typed name and pattern), the preview rows with their
// problems, the footer and button, and the phases of a run. The dialog shows it; tests and the
// probe use it alone.
//
// The targets' folders are listed once, off the main thread, when the model is made; until the
// listing arrives no row is checked against the folder and the rename button waits. Rows are
// rebuilt on the main thread after every change of an option while editing.
class RenameSheetModel final : public QObject
{
    Q_OBJECT

public:
    enum class Phase {
        editing,
        running,
        finished,
    };
    enum Role {
        RowRole = Qt::UserRole + 1,
    };
    // How the footer's message is drawn.
    enum class Tone {
        warning,
        secondary,
    };
    struct FooterMessage
    {
        QString text;
        Tone tone = Tone::secondary;
    };

    explicit RenameSheetModel(CoreState &state, QObject *parent = nullptr);
    ~RenameSheetModel() override;

    CoreState &state() const { return m_state; }
    Preferences &store() const;

    // ---- The targets ---------------------------------------------------------------------------
    const QList<RenameTarget> &targets() const { return m_targets; }
    // The open folder's display name, "Imagen" without one.
    const QString &folderName() const { return m_folderName; }
    // Whether the folders' listing has arrived.
    bool isListed() const { return m_listing != nullptr; }
    // The path keys of every existing file of every target; empty until listed.
    QSet<QString> sourceKeys() const;

    // ---- The options ---------------------------------------------------------------------------
    const QString &simpleName() const { return m_simpleName; }
    void setSimpleName(const QString &name);
    const NamePattern &pattern() const { return m_pattern; }
    // Stores the pattern under "rename.pattern" as it changes.
    void setPattern(const NamePattern &pattern);
    bool isCustom() const;
    void setSeparator(const QString &separator);
    void setStart(qint64 start);
    void setDigits(qint64 digits);
    void setCaseOn(bool on);
    void setNameCase(NameCase nameCase);
    void setExtCase(NameCase extCase);

    // The typed name trimmed, else the folder's name.
    QString effectiveName() const;
    NamePattern simplePattern() const;
    // The pattern in custom mode, else the simple one.
    NamePattern activePattern() const;
    QString selectedTemplateID() const;
    // A template row: "simple" switches to the simple mode and asks for the name field's focus;
    // any other gives the pattern its blocks and switches to the custom mode.
    void applyTemplate(const RenameTemplate &chosen);
    // The "Personalizado" row: from the simple mode, the simple pattern becomes the custom one.
    void chooseCustom();
    NamePattern templatePattern(const QList<NameToken::Kind> &kinds) const;
    // The values of the first target with the start number; fixed sample values without targets.
    NameValues sampleValues() const;
    QString templateExample(const RenameTemplate &shown) const;

    // ---- The preview ---------------------------------------------------------------------------
    RenamePreviewModel &preview() { return m_preview; }
    const QList<RenameRow> &rows() const { return m_preview.rows(); }
    int changeCount() const { return m_changes; }
    int conflictCount() const { return m_conflicts; }
    // "Renombrar 1 imagen" / "Renombrar N imágenes".
    QString title() const;
    std::optional<FooterMessage> footerMessage() const;
    // "1 conflicto", "N conflictos", or empty.
    QString conflictText() const;
    QString buttonText() const;
    // Something changes, nothing conflicts and the folders are listed.
    bool canRename() const;

    // ---- The run -------------------------------------------------------------------------------
    Phase phase() const { return m_phase; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    int runCount() const { return m_runCount; }
    const std::optional<RenameReport> &report() const { return m_report; }
    // Hands the changed rows to FileOpsState::renamePhotos; nothing unless canRename().
    void start();
    // After a stopped run: back to the options, targets and options unchanged.
    void back();
    // "Renombrando 1 imagen…" / "Renombrando N imágenes…".
    QString runningTitle() const;

    // The result's title, and its summary sentence.
    static QString resultTitle(const RenameReport &report);
    static QString summary(const RenameReport &report, int runCount);

Q_SIGNALS:
    void rowsChanged();
    void optionsChanged();
    // The phase is about to change: what the sheet shows is still the phase before.
    void phaseAboutToChange();
    void phaseChanged();
    void progressChanged();
    // The simple mode's name field should take the keyboard focus.
    void nameFocusRequested();
    void listed();

private:
    void rebuild();
    void setPhase(Phase phase);

    CoreState &m_state;
    QList<RenameTarget> m_targets;
    QString m_folderName;
    std::unique_ptr<RenameListing> m_listing;
    QString m_simpleName;
    NamePattern m_pattern;
    RenamePreviewModel m_preview;
    int m_changes = 0;
    int m_conflicts = 0;
    Phase m_phase = Phase::editing;
    int m_done = 0;
    int m_total = 1;
    int m_runCount = 0;
    std::optional<RenameReport> m_report;
};
