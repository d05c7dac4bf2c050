#pragma once

#include <QStringList>
#include <QWidget>

class BackupCenter;
class BusySpinner;
class Preferences;
class QCheckBox;
class QLabel;
class QPushButton;

// The backup pane of the settings window ("copia"): what a copy holds, the daily copy and its
// folder, the last copy and how many the folder keeps, copies made, saved and restored by hand,
// and what copies include. Every run goes through the backup centre; the copies are listed off
// the main thread each time the pane is shown.
class BackupSettings final : public QWidget
{
    Q_OBJECT

public:
    BackupSettings(BackupCenter &center, Preferences &preferences, QWidget *parent = nullptr);

    // The copies listed when the pane was last filled, newest first.
    QStringList copies() const { return m_copies; }
    // Lists the copies again, in the background.
    void refillCopies();

Q_SIGNALS:
    // The copies were listed again.
    void copiesRefilled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void chooseFolder();
    void saveCopy();
    void restoreCopy();
    void revealCopies();
    // Shows a file or folder in the file manager; when nothing can, says so under the buttons.
    void reveal(const QString &path);

    BackupCenter &m_center;
    Preferences &m_preferences;
    QStringList m_copies;
    quint64 m_listing = 0;
    QLabel *m_serversText = nullptr;
    QLabel *m_catalogueText = nullptr;
    QLabel *m_peopleText = nullptr;
    QCheckBox *m_auto = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_lastCopy = nullptr;
    QLabel *m_kept = nullptr;
    QPushButton *m_copyNow = nullptr;
    QPushButton *m_reveal = nullptr;
    BusySpinner *m_busy = nullptr;
    QLabel *m_message = nullptr;
    // Why the last "Ver las copias" or saved copy could not be shown; cleared by the next run's
    // message.
    QString m_revealFailure;
    QWidget *m_manualButtons = nullptr;
    QCheckBox *m_passwords = nullptr;
    QCheckBox *m_people = nullptr;
    QCheckBox *m_thumbs = nullptr;
};
