#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class CoreState;
class QAbstractButton;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class UploadQueue;
class UploadSheetForm;
class UploadSheetModel;
class UploadStore;

// The upload window: the list of servers with its buttons on the left, the form of the
// selected server (or the empty state) on the right. As a sheet it has a header with the photo
// count and "Cerrar", and under the form a footer with the queue count and the send button
// (Ctrl+Return), at a fixed 980 × 720. Embedded in the settings window it has neither and
// fills its place. Every edit is stored at once; closing saves nothing further.
class UploadSheet final : public QWidget
{
    Q_OBJECT

public:
    // The sheet over the main window, closed through `dialog`.
    UploadSheet(CoreState &state, QDialog &dialog);
    // The form the settings window hosts.
    explicit UploadSheet(CoreState &state, QWidget *parent = nullptr);
    // Over a given store and queue: null `dialog` for the embedded form.
    UploadSheet(CoreState &state, QDialog *dialog, UploadStore &store, UploadQueue &queue,
        QWidget *parent = nullptr);
    ~UploadSheet() override;

    static QSize sheetSize() { return QSize(980, 720); }

    bool isEmbedded() const { return !m_dialog; }
    UploadSheetModel &model() const { return *m_model; }

    // What the window shows, for the tests.
    QLabel *countLabel() const { return m_count; }
    QListWidget *serverList() const { return m_list; }
    // Each row's name and summary lines.
    QStringList rowNames() const;
    QStringList rowSummaries() const;
    // The tooltip of each row's colour dot; empty for a row without one.
    QStringList rowDotTips() const;
    // Each row's symbol name.
    QStringList rowSymbols() const;
    QAbstractButton *addButton() const { return m_add; }
    QAbstractButton *duplicateButton() const { return m_duplicate; }
    QAbstractButton *deleteButton() const { return m_delete; }
    QPushButton *emptyAddButton() const { return m_emptyAdd; }
    // The note under the empty state's invitation.
    QLabel *emptyNote() const { return m_emptyNote; }
    bool showsEmptyState() const;
    // The form shown; null on the empty state.
    UploadSheetForm *form() const { return m_form; }
    QWidget *header() const { return m_header; }
    QWidget *footer() const { return m_footer; }
    QLabel *queueLabel() const { return m_queueText; }
    QWidget *queueRow() const { return m_queue; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *sendButton() const { return m_send; }

    // "Enviar 1 imagen", "Enviar N imágenes".
    static QString sendText(qsizetype count);
    // The empty state's note: where the password goes, as this computer keeps it.
    static QString emptyNoteText(bool keychain);

    // Queues the photos acted on for the server at `index` after closing the window; nothing
    // when that position holds no server any more.
    void send(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeListColumn();
    QWidget *makeEmptyState();
    QWidget *makeFooter();

    void refreshRows();
    void refreshSelection();
    void refreshRight();
    // Takes the form out of the scroll area and deletes it.
    void dropForm();
    void refreshCounts();

    CoreState &m_state;
    QPointer<QDialog> m_dialog;
    UploadStore &m_store;
    UploadQueue &m_uploads;
    UploadSheetModel *m_model = nullptr;
    QList<QUuid> m_rowIDs;

    QWidget *m_header = nullptr;
    QLabel *m_count = nullptr;
    QListWidget *m_list = nullptr;
    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_duplicate = nullptr;
    QAbstractButton *m_delete = nullptr;
    QStackedWidget *m_right = nullptr;
    QPushButton *m_emptyAdd = nullptr;
    QLabel *m_emptyNote = nullptr;
    QWidget *m_editor = nullptr;
    QScrollArea *m_scroll = nullptr;
    UploadSheetForm *m_form = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_queue = nullptr;
    QLabel *m_queueText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
};
