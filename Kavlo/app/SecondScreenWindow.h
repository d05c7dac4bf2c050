#pragma once

#include <QWidget>

class CoreState;
class SecondScreenView;

// The window of the large view on a second display: frameless over that whole display and never
// taking the keyboard, or, with one display, an ordinary titled window (kept above the main
// window it is given, so that the main window can keep the keyboard without hiding it). It never
// keeps the application running once the main window is closed.
class SecondScreenWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { fullDisplay, titled };

    SecondScreenWindow(CoreState &state, Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    SecondScreenView *view() const { return m_view; }

Q_SIGNALS:
    // The user closed the window (its close button); it is deleted afterwards.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Kind m_kind;
    SecondScreenView *m_view = nullptr;
};
