#pragma once

#include <QString>
#include <QWidget>

class CoreState;
class QTextBrowser;
class QUrl;

// The help window: the help pages (compiled in under "Ayuda") in a browser on a light page.
// There is one, made by the first open() that finds the pages and kept until the application
// quits; Esc or the close button only hides it, keeping its page. Its frame is kept under
// "KavloAyuda" in the preference store. Links go through HelpNavigation's policy: pages of the
// help are shown, web and mail addresses go to the desktop, everything else is ignored.
class HelpWindow final : public QWidget
{
    Q_OBJECT

public:
    // The section for what is in front: "ajustes-" and the stored "settingsTab" ("general" when
    // none) while the settings window is active, else the open sheet's section, else none.
    static QString contextSection(const CoreState &state);
    // Shows the help at `section`, or at its start when empty: a jump within the index when it
    // is on show, else the index loaded at the section. Without the pages, the manual on the
    // maker's site opens in the browser at that section.
    static void open(const QString &section);
    // The window, once an open() has made it.
    static HelpWindow *shared();
    // Whether the help's index is among the application's resources.
    static bool hasPages();

    // The manual on the maker's site.
    static const char *manualAddress;

    QTextBrowser *browser() const { return m_browser; }

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showSection(const QString &section);
    void follow(const QUrl &link);
    void saveFrame();

    QTextBrowser *m_browser = nullptr;
};
