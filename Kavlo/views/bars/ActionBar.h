#pragma once

#include <QWidget>

#include <functional>

class AppState;
class ElidedLabel;
class PhotoCounter;
class PhotoToolButtons;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class SelectionSummary;
class ToastView;
class ViewerToolButtons;

// The one-row bar in the middle of the bottom bar. While a long operation runs it shows its
// progress, title and counts with "Cancelar", which raises the operation's cancel flag (the
// operation ends and clears the progress itself). Otherwise it shows, left to right: the viewer
// tools (large view) or the photo counter (grid and compare), the selection summary (not for the
// single photo of the large view), a space, the compact toast (large view only, when its message
// fits the row whole on one line; a longer one is the window's to show), and the photo tools.
class ActionBar final : public QWidget
{
    Q_OBJECT

public:
    explicit ActionBar(AppState &state, QWidget *parent = nullptr);

    // What makes the upload indicator beside the photo tools, set once at start-up (the bar may
    // not call the upload feature's widgets). Without it the place stays empty.
    static void setUploadIndicatorMaker(std::function<QWidget *(QWidget *parent)> make);

    bool showsProgress() const;
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *progressTitle() const;
    QLabel *progressCounts() const { return m_counts; }
    QPushButton *cancelButton() const { return m_cancel; }
    ViewerToolButtons *viewerTools() const { return m_viewerTools; }
    PhotoCounter *counter() const { return m_counter; }
    SelectionSummary *summary() const { return m_summary; }
    ToastView *toast() const { return m_toast; }
    QGraphicsOpacityEffect *toastOpacity() const { return m_toastOpacity; }
    PhotoToolButtons *photoTools() const { return m_photoTools; }
    // Whether the row shows the state's message: in the large view, while there is one that fits
    // the room the row leaves it, whole and on one line.
    bool showsToastInRow() const { return m_toastShown; }

    // "3 / 10 archivos".
    static QString countsText(qint64 done, qint64 total);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

signals:
    // showsToastInRow changed.
    void toastInRowChanged();

private:
    void refresh();
    // Narrows the progress bar below its width only when the row has no other room.
    void fitProgressBar();
    // Shows the compact toast in the large view while there is a message, fading it in and out
    // when `fade` (the message came or went) and at once otherwise (the mode changed).
    void refreshToast(bool fade);
    // Whether the message fits whole, on one line, in the room the row's other items leave it.
    bool toastFits() const;

    AppState &m_state;
    QStackedLayout *m_faces = nullptr;
    QWidget *m_progressFace = nullptr;
    QWidget *m_toolsFace = nullptr;
    QProgressBar *m_progress = nullptr;
    ElidedLabel *m_title = nullptr;
    QLabel *m_counts = nullptr;
    QPushButton *m_cancel = nullptr;
    ViewerToolButtons *m_viewerTools = nullptr;
    PhotoCounter *m_counter = nullptr;
    SelectionSummary *m_summary = nullptr;
    ToastView *m_toast = nullptr;
    QGraphicsOpacityEffect *m_toastOpacity = nullptr;
    QPropertyAnimation *m_toastFade = nullptr;
    bool m_toastShown = false;
    QWidget *m_space = nullptr;
    QWidget *m_toastSpace = nullptr;
    PhotoToolButtons *m_photoTools = nullptr;
};
