#pragma once

#include "platform/keychain/Keychain.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QUuid>

class UploadPasswordPrompt;
class UploadQueue;
class UploadQueueList;

// The upload queue summed up in the action bar: while jobs are pending, the current job's
// progress in a small circle and "<done> de <all>"; once the queue has stopped with failures, a
// warning and "<failed> sin enviar"; once everything went through, a check and "<done>
// enviadas". Counts are grouped by thousands ("108 de 1.250"). Hidden while the queue holds no job.
// A click opens or closes a popover with the job list (UploadQueueList), 420 × 360 or as wide as
// the list's header needs; a click elsewhere closes it. When a send finds no password for its
// server, it asks for one over its window (UploadPasswordPrompt), one prompt at a time.
class UploadIndicator final : public QAbstractButton
{
    Q_OBJECT

public:
    // What the label shows.
    struct Label
    {
        enum class Kind { progress, failed, sent };
        Kind kind = Kind::sent;
        QString text;
        // The current job's fraction sent, for `progress`.
        double progress = 0;

        friend bool operator==(const Label &, const Label &) = default;
    };

    explicit UploadIndicator(UploadQueue &queue, QWidget *parent = nullptr);
    ~UploadIndicator() override;

    static Label label(const UploadQueue &queue);
    // The widest label the queue can show before its jobs change: its count of jobs in the
    // label's present kind. The indicator takes its width, so that it does not grow, and push
    // the bar's other items, at each new digit of a count.
    static QString widestText(const UploadQueue &queue);

    bool isOpen() const;
    void setOpen(bool open);
    // The open popover, for tests.
    QFrame *popover() const { return m_popover; }
    // The password prompt shown, for tests.
    UploadPasswordPrompt *passwordPrompt() const;

    // The label's text as drawn: whole, or shortened with "…" when the indicator is given less
    // than its least width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    QRectF textRect() const;
    void fitPopover(const UploadQueueList &list);
    void askPassword(const QUuid &server, const QString &serverName, KeychainStatus problem);

    UploadQueue &m_queue;
    Label m_label;
    QString m_widest;
    QPointer<QFrame> m_popover;
    QPointer<UploadPasswordPrompt> m_prompt;
};
