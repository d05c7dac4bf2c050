#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class AppState;
class BusySpinner;
class FolderHitRow;
class FolderSearchCenter;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The folders mode of the advanced search sheet: a field for words of a folder's name and, under
// it, the folders the center finds (the first 300) or a line that says why there are none. Every
// change of the text asks the center again, on the open folder's disk, after a pause of 250 ms.
// Choosing a folder closes the sheet through `dismiss` and opens it alone on the next turn of the
// event loop. The center outlives this view; the sheet clears it when it closes.
class FolderFinder final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPauseMs = 250;
    static constexpr int kRowLimit = 300;

    FolderFinder(AppState &state, FolderSearchCenter &center, std::function<void()> dismiss,
        QWidget *parent = nullptr);

    QLineEdit *textField() const { return m_text; }
    BusySpinner *spinner() const { return m_spinner; }
    QFrame *fieldBox() const { return m_box; }
    QString resultsTitle() const;
    // The line shown instead of the list; empty while the list shows.
    QString message() const;
    QList<FolderHitRow *> rows() const { return m_rows; }
    bool fieldHasFocus() const { return m_focused; }

    // The line for a typed text when there are no hits.
    static QString messageFor(const QString &text, bool searching);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void refresh();
    void rebuildRows();
    void open(const QString &path);
    void setFocused(bool focused);

    AppState &m_state;
    FolderSearchCenter &m_center;
    std::function<void()> m_dismiss;
    QFrame *m_box = nullptr;
    QLineEdit *m_text = nullptr;
    BusySpinner *m_spinner = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QFrame *m_list = nullptr;
    QVBoxLayout *m_listRows = nullptr;
    QList<FolderHitRow *> m_rows;
    bool m_focused = false;
};
