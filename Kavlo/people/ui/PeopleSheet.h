#pragma once

#include "people/FaceRef.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class CoreState;
class QAbstractButton;
class QDialog;
class QLabel;
class QMenu;
class QMessageBox;
class QProgressBar;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QVBoxLayout;
class NameField;
class PeopleLibrary;
class PeopleRow;

// The people window, 1000 x 700: on the left the people (with the row of the unnamed faces), the
// new-person field and the likeness slider; on the right the header of the chosen page, the
// middle area (the face pass's progress, the grouping's, or the page: a person's faces or the
// groups of unnamed faces) and the bottom bar (delete every face datum, "Cerrar").
//
// The window's state is shared by both pages. `refresh` recognises the named people again and
// groups the other faces in the background; refreshes may overlap (each slider step starts
// one), and only the grouping of the latest refresh is kept and ends "busy".
class PeopleSheet final : public QWidget
{
    Q_OBJECT

public:
    // The grouping of face prints at a threshold (groups of indices into the prints, largest
    // first), run away from the main thread.
    using Grouping = std::function<QFuture<QList<QList<int>>>(
        const QList<QByteArray> &prints, float threshold)>;

    // An empty grouping runs FaceGrouping::groupFacesByLikeness on the thread pool.
    PeopleSheet(AppState &state, QDialog &dialog, Grouping grouping = {});
    ~PeopleSheet() override;

    CoreState &state() const;

    // ---- The window's state ------------------------------------------------------------------
    const std::optional<QUuid> &selected() const { return m_selected; }
    const QList<QList<FaceRef>> &clusters() const { return m_clusters; }
    const QHash<FaceRef, QUuid> &owners() const { return m_owners; }
    const QSet<FaceRef> &picked() const { return m_picked; }
    const QString &newName() const { return m_newName; }
    void setNewName(const QString &name);
    const std::optional<int> &namingCluster() const { return m_namingCluster; }
    void setNamingCluster(const std::optional<int> &position);
    bool isRenaming() const { return m_renaming; }
    void setRenaming(bool renaming);
    bool isBusy() const { return m_busy; }

    // Recognises the named people in the faces of the folder again and starts grouping the
    // others; nothing while a face pass runs.
    void refresh();
    // The photos of the folder in which the person was recognised (as of the last recognition).
    int personPhotoCount(const QUuid &person) const;
    // The person's faces, nearest to the person's samples first, and the person's samples.
    QList<FaceRef> personFaces(const QUuid &person) const;
    QSet<QByteArray> sampleSet(const QUuid &person) const;
    // Whether the face's print is one of the samples.
    bool isSampleFace(const FaceRef &face, const QSet<QByteArray> &samples) const;
    // The name of the face's photo; empty when the photo has left the folder.
    QString photoName(const FaceRef &face) const;

    // ---- Actions -----------------------------------------------------------------------------
    // A row of the list: a person, or none for the unnamed faces.
    void selectRow(const std::optional<QUuid> &person);
    void createPerson();
    void deletePerson(const QUuid &person);
    // Asks before deleting every person and every face found; the answer comes later.
    void confirmDeleteAll();
    void togglePicked(const FaceRef &face);
    void goToPhoto(const QUuid &photo);
    void showPersonPhotos(const QUuid &person);
    void renamePerson(const QUuid &person);
    void addSample(const QUuid &person, const FaceRef &face);
    void removeSample(const QUuid &person, const FaceRef &face);
    void assignFaces(const QList<FaceRef> &faces, const QUuid &person);
    void createPersonForFaces(const QList<FaceRef> &faces);
    // The menus of a person's row and of a face on the person page, made for the caller.
    QMenu *personMenu(const QUuid &person, QWidget *parent);
    QMenu *faceMenu(const FaceRef &face, const QUuid &person, QWidget *parent);

    // ---- Parts, for the tests --------------------------------------------------------------
    QList<PeopleRow *> rows() const { return m_rows; }
    NameField *newPersonField() const { return m_newPersonField; }
    QAbstractButton *plusButton() const { return m_plus; }
    QSlider *slider() const { return m_slider; }
    QWidget *header() const { return m_header; }
    // The page of the middle area shown now, and its text when it shows progress or a message.
    QWidget *middlePage() const;
    QString middleText() const;
    // The page's content (the person's faces or the groups) inside the middle area.
    QWidget *content() const { return m_content; }
    QMessageBox *deleteAllAlert() const { return m_alert; }

    // The names of the window's text, as shown.
    static QString progressText(int done, int total);

Q_SIGNALS:
    void pickedChanged();
    void newNameChanged();
    void busyChanged();
    void clustersChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeSidebar();
    QWidget *makeMiddle();
    QWidget *makeBottomBar();
    void setSelected(const std::optional<QUuid> &person);
    void setBusy(bool busy);
    void recount();
    void updateRows();
    void updateHeader();
    void updateMiddle();
    void updateProgress();
    void dismiss();

    AppState &m_state;
    QDialog &m_dialog;
    PeopleLibrary &m_library;
    Grouping m_grouping;
    bool m_facesAvailable = true;
    bool m_shown = false;

    std::optional<QUuid> m_selected;
    QList<QList<FaceRef>> m_clusters;
    QHash<FaceRef, QUuid> m_owners;
    QSet<FaceRef> m_picked;
    QString m_newName;
    std::optional<int> m_namingCluster;
    bool m_renaming = false;
    bool m_busy = false;
    // The number of the latest refresh: only its grouping lands.
    quint64 m_refreshNumber = 0;
    // Photos per person, counted again whenever the owners or the folder's photos change.
    QHash<QUuid, int> m_photoCounts;

    QList<PeopleRow *> m_rows;
    QVBoxLayout *m_rowsLayout = nullptr;
    NameField *m_newPersonField = nullptr;
    QAbstractButton *m_plus = nullptr;
    QSlider *m_slider = nullptr;
    QVBoxLayout *m_headerLayout = nullptr;
    QWidget *m_header = nullptr;
    QStackedWidget *m_middle = nullptr;
    QWidget *m_progressPage = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QWidget *m_busyPage = nullptr;
    QLabel *m_messageLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QMessageBox *m_alert = nullptr;
};
