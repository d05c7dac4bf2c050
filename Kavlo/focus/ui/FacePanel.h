#pragma once

#include "focus/FaceCloseup.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppState;
class BusySpinner;
class CloseupCache;
class Photo;
class Preferences;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The summary box over the face cards: one verdict for the whole photo.
class FaceSummary final : public QWidget
{
    Q_OBJECT

public:
    // What the box says, top to bottom; empty texts are rows left out.
    struct Lines
    {
        QString headline; // the best face's percent, or "—"
        QColor tone; // red, orange, green or grey
        QString leastSharp; // "Cara menos nítida: " and the percent
        QColor leastSharpColor;
        QString closed; // "1 con ojos cerrados", "2 con ojos cerrados"
        QString last; // the verdict line, or nothing
        QColor lastColor;
        bool operator==(const Lines &) const = default;
    };
    static Lines lines(const QList<FaceCloseup> &faces, const Preferences &preferences);

    FaceSummary(
        const QList<FaceCloseup> &faces, const Preferences &preferences, QWidget *parent = nullptr);

    const Lines &shown() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Lines m_lines;
};

// One face: the close-up in a frame of its caption colour, and the caption. A click asks for
// the face at 100 %.
class FaceCard final : public QAbstractButton
{
    Q_OBJECT

public:
    FaceCard(const FaceCloseup &face, const Preferences &preferences, QWidget *parent = nullptr);

    const FaceCloseup &face() const { return m_face; }
    const FaceCloseup::Caption &caption() const { return m_caption; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Where the caption's line stands, beside the dot under the picture.
    QRect captionRect() const;
    // The caption as drawn: whole, or shortened at its end with "…" when the column is too
    // narrow for it.
    QString shownCaption() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int pictureHeight(int width) const;
    QRect captionRect(int width) const;

    FaceCloseup m_face;
    FaceCloseup::Caption m_caption;
    bool m_hover = false;
};

// The column beside the large preview that shows every face of the current photo as a card, under
// a summary; a click on a card shows that face at 100 % (or closer for a small face). Shown while
// "showFacePanel" is on. The close-ups come from the close-up cache; those of the next photo are
// made ahead as soon as the current ones are shown.
class FacePanel final : public QWidget
{
    Q_OBJECT

public:
    explicit FacePanel(AppState &state, QWidget *parent = nullptr);
    FacePanel(AppState &state, CloseupCache &cache, QWidget *parent = nullptr);
    ~FacePanel() override;

    static constexpr int panelWidth = 210;

    // The header's title for the faces shown and whether more are being looked for.
    static QString title(const QList<FaceCloseup> &faces, bool loading);

    const QList<FaceCloseup> &faces() const { return m_faces; }
    bool isLoading() const { return m_loading; }
    QString titleText() const;
    // The message shown instead of cards; empty while cards or the loading state are shown.
    QString messageText() const;
    QList<FaceCard *> cards() const;
    FaceSummary *summary() const { return m_summary; }
    QToolButton *closeButton() const { return m_close; }
    // The turning indicator in the header, shown while close-ups are being made.
    QWidget *busyIndicator() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void followCurrent();
    void present(const QList<FaceCloseup> &faces, bool loading, const QString &message = {});
    void prefetchNext();
    void onCardClicked(const std::shared_ptr<Photo> &photo, int index, const FaceCloseup &face);

    AppState &m_state;
    CloseupCache &m_cache;
    QList<FaceCloseup> m_faces;
    bool m_loading = false;
    QString m_message;
    QString m_loadedKey;
    // Identifies the running load; a list that arrives for an older one is not shown.
    std::shared_ptr<int> m_run;
    QPointer<Photo> m_watched;

    QLabel *m_title = nullptr;
    BusySpinner *m_busy = nullptr;
    QToolButton *m_close = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_summaryBox = nullptr;
    FaceSummary *m_summary = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_cardColumn = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_messageLabel = nullptr;
};
