/*
 * Turns typed text into a search by the shared center and shows what the center holds. Typing goes
 * to search, which only passes the request on; results return through the center's signals, where
 * new hits rebuild the rows and a change of the searching state updates just the texts and the
 * spinner. Both ways end in refresh, which decides between the list and the message from the
 * center's current hits. The view keeps no copy of the hits, so it can be made anew over a center
 * that already has some.
 */
#include "search/ui/FolderFinder.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderHitRow.h"
#include "fileops/FileReveal.h"
#include "model/AppState.h"
#include "model/SearchWords.h"
#include "model/TextFolding.h"
#include "search/SearchState.h"
#include "search/ui/AdvancedSearchSheetLook.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

FolderFinder::FolderFinder(
    AppState &state, FolderSearchCenter &center, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_center(center)
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("folderFinder"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);

    auto *fieldGroup = new QVBoxLayout;
    fieldGroup->setSpacing(12);
    fieldGroup->addWidget(AdvancedSearchLook::heading(QStringLiteral("character.cursor.ibeam"),
        QStringLiteral("Nombre de la carpeta"), 12, this));
    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("folderFieldBox"));
    auto *fieldRow = new QHBoxLayout(m_box);
    fieldRow->setContentsMargins(14, 11, 14, 11);
    fieldRow->setSpacing(10);
    auto *glass = new QLabel(m_box);
    glass->setPixmap(
        Symbol::pixmap(QStringLiteral("magnifyingglass"), accentColor(), 18, devicePixelRatioF()));
    fieldRow->addWidget(glass);
    m_text = new QLineEdit(m_box);
    m_text->setFrame(false);
    m_text->setPlaceholderText(QStringLiteral("Por ejemplo: boda Laura, 2023 Roma, viaje…"));
    QFont font = m_text->font();
    font.setPointSizeF(16);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // The focus events arrive at the line edit, but the border that reacts to them belongs to the
    // box around it, so the field is watched from here.
    m_text->installEventFilter(this);
    fieldRow->addWidget(m_text, 1);
    m_spinner = new BusySpinner(16, m_box);
    fieldRow->addWidget(m_spinner);
    fieldGroup->addWidget(m_box);
    // There is no desktop index to ask: the center walks the home folder and the mounted disks,
    // and the line names those instead.
    fieldGroup->addWidget(AdvancedSearchLook::noteLine(QStringLiteral("info.circle"),
        QStringLiteral("Mira a la vez en tu carpeta personal y los discos montados, en el disco "
                       "de la carpeta abierta y en el catálogo de discos. Sin mayúsculas ni "
                       "acentos; todas las palabras tienen que estar."),
        11.5, this));
    column->addLayout(fieldGroup);

    auto *resultsGroup = new QVBoxLayout;
    resultsGroup->setSpacing(8);
    QWidget *heading = AdvancedSearchLook::heading(
        QStringLiteral("folder"), QStringLiteral("Carpetas"), 12, this);
    // The label is found by its object name, which has to match the one the heading gives it;
    // refresh writes the count of folders into it.
    m_title = heading->findChild<QLabel *>(QStringLiteral("headingTitle"));
    resultsGroup->addWidget(heading);
    m_list = new QFrame(this);
    m_list->setObjectName(QStringLiteral("folderList"));
    // The selector names the list itself, so the background and the rounded corners are not taken
    // on by frames inside it.
    m_list->setStyleSheet(QStringLiteral(
        "QFrame#folderList { background: rgba(255, 255, 255, 8); border-radius: 12px; }"));
    m_listRows = new QVBoxLayout(m_list);
    m_listRows->setContentsMargins(6, 6, 6, 6);
    m_listRows->setSpacing(2);
    resultsGroup->addWidget(m_list);
    m_message = plainLabel(QString(), this);
    setTextColor(m_message, secondaryTextColor());
    // Padded by a layout of its own: a label's contents margins larger than its size before
    // layout are dropped when it is polished. Hidden, the label takes its padding with it.
    auto *messageBox = new QVBoxLayout;
    messageBox->setContentsMargins(0, 20, 0, 20);
    messageBox->addWidget(m_message);
    resultsGroup->addLayout(messageBox);
    column->addLayout(resultsGroup);
    column->addStretch(1);

    // textChanged also fires when code sets the text, so filling the field from outside starts a
    // search just as typing does.
    connect(m_text, &QLineEdit::textChanged, this, &FolderFinder::search);
    connect(&m_center, &FolderSearchCenter::hitsChanged, this, &FolderFinder::rebuildRows);
    connect(&m_center, &FolderSearchCenter::searchingChanged, this, &FolderFinder::refresh);
    // Called once by hand to give the box its first style, as no focus event has come yet.
    setFocused(false);
    // The center may already hold hits from before this view was made; they are listed now instead
    // of waiting for its next signal.
    rebuildRows();
}

QString FolderFinder::resultsTitle() const
{
    return m_title->text();
}

QString FolderFinder::message() const
{
    // isHidden tells whether the label itself was hidden, whereas isVisible would also be false
    // while the window is not shown, and the message would then seem empty.
    return m_message->isHidden() ? QString() : m_message->text();
}

QString FolderFinder::messageFor(const QString &text, bool searching)
{
    // Letters as the user sees them: an accent typed apart or an emoji is one.
    if (characterCount(trimmedOfSpacesAndTabs(text)) < 2)
        return QStringLiteral("Escribe al menos dos letras.");
    // The length comes before this test, so " a ", one letter once trimmed, asks for more letters
    // even while a search is running.
    if (searching)
        return QStringLiteral("Buscando…");
    return QStringLiteral("No hay carpetas con ese nombre.");
}

bool FolderFinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    // Focus events are only observed and then passed on, so the field still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void FolderFinder::search()
{
    // With a folder open, the root of its volume goes along with the text; with none, the center
    // gets no volume at all.
    const std::optional<QString> &folder = m_state.folder();
    m_center.search(m_text->text(),
        folder ? std::optional<QString>(SearchState::volumeRoot(*folder)) : std::nullopt, kPauseMs);
    // A text too short to search changes nothing in the center but the line under the field.
    refresh();
}

void FolderFinder::refresh()
{
    const QList<FolderHit> &hits = m_center.hits();
    m_spinner->setVisible(m_center.searching());
    // The title counts all hits, not the rows: 450 hits read as 450 above a list that stops at
    // 300.
    m_title->setText(hits.isEmpty()
            ? QStringLiteral("CARPETAS")
            : QStringLiteral("Carpetas encontradas · %1").arg(hits.size()).toUpper());
    // The list and the message depend on the same test in opposite ways, so exactly one of them is
    // switched on.
    m_list->setVisible(!hits.isEmpty());
    m_message->setVisible(hits.isEmpty());
    m_message->setText(messageFor(m_text->text(), m_center.searching()));
}

void FolderFinder::rebuildRows()
{
    // All the rows are replaced, even when the new hits share folders with the old ones.
    for (FolderHitRow *row : std::as_const(m_rows)) {
        // A row may be the one being clicked: it goes after the event.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QList<FolderHit> &hits = m_center.hits();
    for (qsizetype i = 0; i < hits.size() && i < kRowLimit; ++i) {
        // The path is copied for the two callbacks, because the center's list can change while the
        // row is still there.
        const QString path = hits[i].path;
        auto *row = new FolderHitRow(
            hits[i], false, [this, path] { open(path); },
            [this, path] { FileReveal::show(m_state, { path }); }, m_list);
        m_listRows->addWidget(row);
        m_rows.append(row);
    }
    // Last, so that the title, the message and the list's visibility match the rows just made.
    refresh();
}

void FolderFinder::open(const QString &path)
{
    // The callback may be empty, in which case the folder opens and nothing is closed.
    if (m_dismiss)
        m_dismiss();
    // The sheet is on its way out; the folder opens once the event loop turns.
    AppState *state = &m_state;
    // The call is tied to the state and captures no part of this view, which closing the sheet may
    // destroy before the timer fires. If the state itself goes first, Qt drops the call.
    QTimer::singleShot(0, state, [state, path] { state->goToFolder(path, false, false); });
}

void FolderFinder::setFocused(bool focused)
{
    m_focused = focused;
    // The accent colour is strong with the focus and faint without it. alpha() gives it on the
    // scale from 0 to 255 that the sheet below uses, where the background's 15 is about 6 percent.
    const QColor border = withOpacity(accentColor(), focused ? 0.7 : 0.15);
    // The object name in the selector matters: a label is a QFrame too, so a plain QFrame rule
    // would also draw the border around the magnifying glass.
    m_box->setStyleSheet(
        QStringLiteral("QFrame#folderFieldBox { background: rgba(255, 255, 255, 15); "
                       "border: 1px solid rgba(%1, %2, %3, %4); border-radius: 10px; }")
            .arg(QString::number(border.red()), QString::number(border.green()),
                QString::number(border.blue()), QString::number(border.alpha())));
}
