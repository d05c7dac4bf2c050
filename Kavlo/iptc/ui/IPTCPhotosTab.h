#pragma once

#include "marks/IPTCKey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class CoreState;
class IPTCEditor;
class IPTCFieldRow;
class IPTCLibrary;
class IPTCListRow;
class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SegmentedPicker;
struct IPTCTemplate;

// The photos tab of the IPTC window: the IPTC fields of the selected photos (or the current one)
// in six cards, read when the tab is first shown ("Leyendo los datos…" meanwhile). With several
// photos a field they disagree on says so until it is touched, touched fields carry the accent
// dot and the list-mode choice shows. Above the form: the photos' thumbnails, the header, the
// template menu and the variables menu; below it the person-code line, the steps to the previous
// and next photo (one photo and at least two visible), "Cancelar" and the save button. Saving
// writes only the touched fields; it and the steps wait while any long operation runs.
class IPTCPhotosTab final : public QWidget
{
    Q_OBJECT

public:
    // `dismiss` closes the window.
    IPTCPhotosTab(CoreState &state, IPTCLibrary &library, std::function<void()> dismiss,
        QWidget *parent = nullptr);
    ~IPTCPhotosTab() override;

    IPTCEditor &editor() const { return *m_editor; }

    // The header's two lines.
    QString title() const;
    QString hint() const;
    // The rows of the form.
    IPTCFieldRow *fieldRow(IPTCKey key) const;
    IPTCListRow *listRow(IPTCKey key) const;
    // The card titles in the order of each column (left, then right).
    QList<QStringList> cardColumns() const;
    // The keys of each card's rows in order.
    QList<IPTCKey> cardKeys(const QString &cardTitle) const;
    QPushButton *copyrightButton() const { return m_copyrightButton; }
    SegmentedPicker *listModePicker() const { return m_listMode; }
    // The list-mode choice shows.
    bool isListModeShown() const;
    // The form is replaced by "Leyendo los datos…".
    bool isShowingLoading() const;
    // The thumbnails shown, in order.
    int thumbnailCount() const;
    QList<QWidget *> thumbnails() const;

    QMenu *templateMenu() const { return m_templateMenu; }
    QMenu *variablesMenu() const { return m_variablesMenu; }
    QToolButton *templateButton() const { return m_templateButton; }
    QToolButton *variablesButton() const { return m_variablesButton; }
    QString codesLine() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    bool areStepsShown() const;

    // The 16 template variables of the variables menu, token and description.
    struct Variable
    {
        QString token;
        QString description;
    };
    static const QList<Variable> &variableList();
    // The variables menu's line for one: token, "  ·  ", description.
    static QString variableText(const Variable &variable);

    // The actions of the menus and the save bar.
    void applyTemplate(const IPTCTemplate &iptcTemplate);
    void saveAsTemplate();
    void manageTemplates();
    void copyVariable(const QString &token);
    void fillCopyright();
    void saveAndClose();
    void saveAndMove(int step);
    void advance(int step);
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeTopBar();
    QWidget *makeForm();
    QWidget *makeSaveBar();
    IPTCFieldRow *addFieldRow(QWidget *card, IPTCKey key);
    IPTCListRow *addListRow(QWidget *card, IPTCKey key);
    void appendPersons(const QStringList &names);
    void fillTemplateMenu();
    void showRows();
    void showHeader();
    void showThumbnails();
    void showBar();

    CoreState &m_state;
    IPTCLibrary &m_library;
    std::function<void()> m_dismiss;
    IPTCEditor *m_editor = nullptr;
    bool m_started = false;

    QHash<IPTCKey, IPTCFieldRow *> m_fieldRows;
    QHash<IPTCKey, IPTCListRow *> m_listRows;
    QList<QStringList> m_cardColumns;
    QHash<QString, QList<IPTCKey>> m_cardKeys;
    QPushButton *m_copyrightButton = nullptr;
    QWidget *m_listModeRow = nullptr;
    SegmentedPicker *m_listMode = nullptr;

    QWidget *m_thumbStack = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QToolButton *m_templateButton = nullptr;
    QToolButton *m_variablesButton = nullptr;
    QMenu *m_templateMenu = nullptr;
    QMenu *m_variablesMenu = nullptr;
    QStackedWidget *m_body = nullptr;

    QLabel *m_codes = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
