#pragma once

#include "tether/CameraSyncState.h"

#include <QList>
#include <QWidget>

class AppState;
class CameraTimeline;
class OffsetEditor;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The camera clock synchronisation window. When shown it reads the metadata of every photo of
// the folder (without blocking), groups the photos by camera and shows one row per camera with
// its working offset, the two-photo rule when two photos of two cameras are selected, and the
// timeline with the working offsets. Nothing is stored until "Aplicar" hands the whole working
// set to applyCameraOffsets(); "Cancelar" (Escape) leaves everything as it was.
class CameraSyncSheet final : public QWidget
{
    Q_OBJECT

public:
    // The middle of the window.
    enum class Page { loading, empty, cameras };

    // The controls of one camera row.
    struct Row
    {
        QString key;
        QLabel *label = nullptr;
        QLabel *badge = nullptr;
        QLabel *summary = nullptr;
        OffsetEditor *editor = nullptr;
        QPushButton *minusHour = nullptr;
        QPushButton *plusHour = nullptr;
        QPushButton *clear = nullptr;
        QPushButton *reference = nullptr;
    };

    CameraSyncSheet(AppState &state, QDialog &dialog);
    ~CameraSyncSheet() override;

    // The window's fixed size on the screen of the focused window, else the primary screen.
    static QSize defaultSize();

    const CameraSyncState &syncState() const { return m_sync; }
    Page page() const;
    const QList<Row> &rows() const { return m_rows; }
    // The offset editor of the one-camera empty state; none otherwise.
    OffsetEditor *singleEditor() const { return m_singleEditor; }
    QLabel *emptyTitle() const { return m_emptyTitle; }
    QLabel *progressText() const { return m_progress; }
    QWidget *pairSection() const { return m_pairSection; }
    CameraTimeline *timeline() const { return m_timeline; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *syncPairButton() const { return m_syncPair; }
    QPushButton *swapButton() const { return m_swap; }
    // Why "Son del mismo momento" set no offset; hidden while there is nothing to say.
    QLabel *pairMessage() const { return m_pairMessage; }

private:
    AppState &m_state;
    QDialog &m_dialog;
    CameraSyncState m_sync;
    QList<Row> m_rows;
    QStackedWidget *m_middle = nullptr;
    QLabel *m_progress = nullptr;
    QVBoxLayout *m_emptyLayout = nullptr;
    QLabel *m_emptyTitle = nullptr;
    OffsetEditor *m_singleEditor = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_pairSection = nullptr;
    QList<QWidget *> m_pairCards;
    QPushButton *m_syncPair = nullptr;
    QPushButton *m_swap = nullptr;
    QLabel *m_pairMessage = nullptr;
    CameraTimeline *m_timeline = nullptr;
    QWidget *m_timelineBody = nullptr;
    QLabel *m_noDates = nullptr;
    QLabel *m_firstDate = nullptr;
    QLabel *m_lastDate = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;

    QWidget *makeHeader();
    QWidget *makeLoadingView();
    QWidget *makeFooter();
    void load();
    void showLoaded();
    void showProgress();
    void buildEmptyState();
    void buildSections();
    QWidget *makePairSection();
    QWidget *makeCameraList();
    QWidget *makeTimelineSection();
    void fillPairCards();
    void setOffset(const QString &key, double seconds);
    void refresh();
    void apply();
};
