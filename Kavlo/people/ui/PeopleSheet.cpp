/*
 * Builds the people window and keeps its parts in step with one shared state: the chosen person,
 * the owners of the faces, the groups of unnamed faces, the picked faces and the name being typed.
 * Actions that change samples or delete people end in `refresh`, which matches faces at once and
 * hands the rest to a background grouping; its finish handler stores the groups and redraws. The
 * list, the header and the page content are rebuilt from the state, not patched, and a replaced
 * widget is deleted later because the rebuild may have begun in one of its own events.
 */
#include "people/ui/PeopleSheet.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ViewMode.h"
#include "people/FaceDetection.h"
#include "people/FaceGrouping.h"
#include "people/FaceRecord.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "people/ui/NameField.h"
#include "people/ui/PeopleRow.h"
#include "people/ui/PeopleWidgets.h"
#include "people/ui/PersonPage.h"
#include "people/ui/UnnamedFacesPage.h"
#include "platform/vision/FaceDetector.h"
#include "views/common/BusySpinner.h"
#include "views/common/Divider.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/FocusScreen.h"

#include <QDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

using PeopleWidgets::Tone;

namespace {

using Groups = QList<QList<int>>;

// The slider holds whole numbers, so a threshold of 0.45 is position 45.
constexpr double sliderScale = 100.0;

// Whitespace that a new person's name loses at both ends: the Unicode space separators and tabs
// (line breaks stay), or only spaces and tabs.
enum class Blanks { spaceSeparators, spacesAndTabs };

bool isBlank(QChar c, Blanks blanks)
{
    // Unicode classes the tab as a control character, not a space separator, so the category test
    // below would miss it.
    if (c == QLatin1Char('\t'))
        return true;
    if (blanks == Blanks::spacesAndTabs)
        return c == QLatin1Char(' ');
    // This also takes in the no-break space and the wide spaces.
    return c.category() == QChar::Separator_Space;
}

// Works inwards from both ends and leaves inner blanks alone: "  Ana " gives start 2 and end 5,
// hence "Ana". In a text of blanks only, `start` reaches `end`, the second loop does not run and
// the result is empty.
QString trimmed(const QString &text, Blanks blanks)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start), blanks))
        ++start;
    while (end > start && isBlank(text.at(end - 1), blanks))
        --end;
    return text.mid(start, end - start);
}

// The windows' faint divider, across or down.
QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    QFrame *line = faintDivider(parent);
    if (orientation == Qt::Vertical)
        line->setFrameShape(QFrame::VLine);
    return line;
}

// A widget that is being replaced: out of sight now, deleted once the event that replaced it
// (perhaps one of its own) has been handled, and with `keeper` if that comes first.
void discard(QWidget *widget, QWidget *keeper)
{
    // Null is expected here: a scroll area that has no content yet gives none back.
    if (!widget)
        return;
    widget->hide();
    // Content taken out of a scroll area has no parent, so without this nothing would own it until
    // the deferred deletion runs.
    if (widget->parentWidget() != keeper)
        widget->setParent(keeper);
    widget->deleteLater();
}

// The worker holds its own copies of the prints and the threshold, so it does not depend on the
// caller's locals, which are gone before it ends.
QFuture<Groups> groupInBackground(const QList<QByteArray> &prints, float threshold)
{
    return QtConcurrent::run(
        [prints, threshold] { return FaceGrouping::groupFacesByLikeness(prints, threshold); });
}

} // namespace

CoreState &PeopleSheet::state() const
{
    return m_state;
}

PeopleSheet::PeopleSheet(AppState &state, QDialog &dialog, Grouping grouping)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_library(PeopleLibrary::shared())
    , m_grouping(grouping ? std::move(grouping) : Grouping(&groupInBackground))
    , m_facesAvailable(FaceDetection::available())
{
    setObjectName(QStringLiteral("peopleSheet"));
    openAtSize(*this, QSize(1000, 700), &dialog);

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(makeSidebar());
    columns->addWidget(divider(Qt::Vertical, this));

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_headerLayout = new QVBoxLayout;
    m_headerLayout->setContentsMargins(16, 16, 16, 16);
    right->addLayout(m_headerLayout);
    right->addWidget(divider(Qt::Horizontal, this));
    right->addWidget(makeMiddle(), 1);
    right->addWidget(divider(Qt::Horizontal, this));
    right->addWidget(makeBottomBar());
    columns->addLayout(right, 1);

    // The counts come first, because the rows read them as they are made.
    recount();
    updateRows();
    updateHeader();
    updateMiddle();

    // A new name or picture shows in the list and the header. The middle is rebuilt only for a
    // person's page; the page of unnamed groups keeps its widgets.
    connect(&m_library, &PeopleLibrary::personsChanged, this, [this] {
        updateRows();
        updateHeader();
        if (m_selected)
            updateMiddle();
    });
    // The counts follow the owners and the folder's photos: a photo that leaves the folder
    // leaves its people's counts.
    const auto counted = [this] {
        recount();
        updateRows();
        updateHeader();
    };
    connect(&state.people(), &PeopleState::peopleVersionChanged, this, counted);
    connect(&state, &CoreState::photosChanged, this, counted);
    // A total above zero means that a face pass is running. Its return to zero ends the pass, and
    // only then can the faces be matched and grouped, since `refresh` does nothing before.
    connect(&state.people(), &PeopleState::facesTotalChanged, this, [this] {
        updateMiddle();
        if (m_state.people().facesTotal() == 0)
            refresh();
    });
    // Progress touches only the bar and its label, so frequent steps rebuild no page.
    connect(&state.people(), &PeopleState::facesDoneChanged, this, &PeopleSheet::updateProgress);
}

PeopleSheet::~PeopleSheet() = default;

QWidget *PeopleSheet::makeSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("peopleSidebar"));
    sidebar->setFixedWidth(240);
    // The darker palette colour set below is painted only because the widget fills its own
    // background.
    sidebar->setAutoFillBackground(true);
    QPalette palette = sidebar->palette();
    // Black at opacity 0.18 over a colour leaves 0.82 of each channel: 0.5 becomes 0.41.
    QColor ground = palette.color(QPalette::Window);
    // Black at 18 % over the window's own colour.
    ground
        = QColor::fromRgbF(ground.redF() * 0.82f, ground.greenF() * 0.82f, ground.blueF() * 0.82f);
    palette.setColor(QPalette::Window, ground);
    sidebar->setPalette(palette);

    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(
        PeopleWidgets::label(QStringLiteral("Personas"), 13, true, Tone::primary, sidebar));

    auto *scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, so the rows stretch with it and cut their titles
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    // The stretch stays the last item and pushes the rows to the top; `updateRows` inserts its
    // rows before it.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(divider(Qt::Horizontal, sidebar));

    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_newPersonField = new NameField(QStringLiteral("Nueva persona"), 0, sidebar);
    m_newPersonField->setObjectName(QStringLiteral("newPersonField"));
    line->addWidget(m_newPersonField, 1);
    auto *plus = new QToolButton(sidebar);
    plus->setObjectName(QStringLiteral("plusButton"));
    plus->setIcon(Symbol::icon(QStringLiteral("plus"), palette.color(QPalette::ButtonText), 16));
    m_plus = plus;
    line->addWidget(plus);
    column->addLayout(line);
    // `textEdited` reports typing only, not `setText`, so writing the name back into the field
    // does not come round again as an edit.
    connect(m_newPersonField, &QLineEdit::textEdited, this, &PeopleSheet::setNewName);
    connect(m_newPersonField, &NameField::submitted, this, &PeopleSheet::createPerson);
    connect(plus, &QToolButton::clicked, this, &PeopleSheet::createPerson);
    // `m_newName` also serves renaming and the naming of a group, so this field follows it whoever
    // changed it. Setting the text only when it differs keeps the cursor in place while the user
    // types.
    const auto syncField = [this] {
        if (m_newPersonField->text() != m_newName)
            m_newPersonField->setText(m_newName);
        // The same trimming as in `createPerson`, so the button is enabled just when a click would
        // create someone.
        m_plus->setEnabled(!trimmed(m_newName, Blanks::spaceSeparators).isEmpty());
    };
    connect(this, &PeopleSheet::newNameChanged, this, syncField);
    // No signal has been sent yet, so the button's first state has to be set by hand.
    syncField();

    // The slider's end labels and its note are captions, at the desktop's caption size.
    constexpr qreal captionPoints = 10;
    auto *likeness = new QVBoxLayout;
    likeness->setSpacing(4);
    likeness->addWidget(
        PeopleWidgets::label(QStringLiteral("Parecido exigido"), 10, true, Tone::primary, sidebar));
    auto *sliderLine = new QHBoxLayout;
    sliderLine->setSpacing(6);
    sliderLine->addWidget(
        PeopleWidgets::label(QStringLiteral("Más"), captionPoints, false, Tone::primary, sidebar));
    m_slider = new QSlider(Qt::Horizontal, sidebar);
    m_slider->setObjectName(QStringLiteral("likenessSlider"));
    // Positions stand for thresholds from 0.25 to 0.75 and rise from «Más» to «Menos»: a lower
    // threshold asks for more likeness.
    m_slider->setRange(25, 75);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(5);
    // Rounding matters: 0.29 * 100 is slightly below 29 in binary, and a plain cut would give 28.
    // The value is set before `valueChanged` is connected, so opening the window neither writes
    // the threshold back nor starts a refresh.
    m_slider->setValue(int(std::lround(m_library.threshold() * sliderScale)));
    sliderLine->addWidget(m_slider, 1);
    sliderLine->addWidget(PeopleWidgets::label(
        QStringLiteral("Menos"), captionPoints, false, Tone::primary, sidebar));
    likeness->addLayout(sliderLine);
    QLabel *note = PeopleWidgets::label(
        QStringLiteral("Si salen caras de otras personas, mueve hacia «Más»; si faltan, hacia "
                       "«Menos»."),
        captionPoints, false, Tone::secondary, sidebar);
    note->setWordWrap(true);
    likeness->addWidget(note);
    column->addLayout(likeness);
    // Dragging sends many values, and each one starts a grouping that the next makes stale. During
    // a face pass the threshold is still stored, and the refresh at the end of the pass uses it.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_library.setThreshold(value / sliderScale);
        refresh();
    });
    return sidebar;
}

// The four pages are made once and live as long as the window. `updateMiddle` switches between
// them and replaces only what is inside the scroll area.
QWidget *PeopleSheet::makeMiddle()
{
    m_middle = new QStackedWidget(this);
    m_middle->setObjectName(QStringLiteral("peopleMiddle"));

    m_progressPage = new QWidget(m_middle);
    auto *progress = new QVBoxLayout(m_progressPage);
    progress->setSpacing(10);
    progress->addStretch(1);
    m_progressBar = new QProgressBar(m_progressPage);
    m_progressBar->setFixedWidth(320);
    m_progressBar->setTextVisible(false);
    progress->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    m_progressLabel = PeopleWidgets::label(QString(), 0, false, Tone::secondary, m_progressPage);
    progress->addWidget(m_progressLabel, 0, Qt::AlignHCenter);
    progress->addStretch(1);
    m_middle->addWidget(m_progressPage);

    m_busyPage = new QWidget(m_middle);
    auto *busy = new QVBoxLayout(m_busyPage);
    busy->setSpacing(10);
    busy->addStretch(1);
    busy->addWidget(new BusySpinner(24, m_busyPage), 0, Qt::AlignHCenter);
    QLabel *grouping = PeopleWidgets::label(
        QStringLiteral("Agrupando caras…"), 0, false, Tone::secondary, m_busyPage);
    grouping->setObjectName(QStringLiteral("busyText"));
    busy->addWidget(grouping, 0, Qt::AlignHCenter);
    busy->addStretch(1);
    m_middle->addWidget(m_busyPage);

    m_messageLabel = PeopleWidgets::label(
        QString::fromUtf8(kFacesUnavailableText), 0, false, Tone::secondary, m_middle);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setContentsMargins(40, 40, 40, 40);
    m_middle->addWidget(m_messageLabel);

    m_scroll = new QScrollArea(m_middle);
    m_scroll->setObjectName(QStringLiteral("peopleScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is there at all times keeps the content's width the same, whether the page fits
    // or not.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_middle->addWidget(m_scroll);
    return m_middle;
}

QWidget *PeopleSheet::makeBottomBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 14, 14, 14);
    QLabel *note = PeopleWidgets::label(
        QStringLiteral("Todo se calcula y se guarda solo en este ordenador. Funciona mejor dentro "
                       "de un mismo reportaje; para otras sesiones, añade más muestras."),
        10, false, Tone::secondary, bar);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    QPushButton *deleteAll
        = PeopleWidgets::button(QStringLiteral("Borrar todos los datos de caras…"), bar);
    deleteAll->setObjectName(QStringLiteral("deleteAllButton"));
    deleteAll->setToolTip(QStringLiteral(
        "Borra las personas, sus muestras y todas las caras detectadas guardadas en este "
        "ordenador"));
    connect(deleteAll, &QPushButton::clicked, this, &PeopleSheet::confirmDeleteAll);
    row->addWidget(deleteAll);
    QPushButton *close = PeopleWidgets::button(QStringLiteral("Cerrar"), bar);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &PeopleSheet::dismiss);
    row->addWidget(close);
    return bar;
}

// Show events come more than once in a widget's life, for example after hiding, so `m_shown` keeps
// the first refresh from being repeated. If a face pass is running at that moment, its end starts
// the refresh instead.
void PeopleSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_state.people().facesTotal() == 0)
        refresh();
}

// ---- State ---------------------------------------------------------------------------------

void PeopleSheet::setNewName(const QString &name)
{
    // Ends the round trip between a field and the state: a field that writes the name it was just
    // given causes no second signal.
    if (name == m_newName)
        return;
    m_newName = name;
    Q_EMIT newNameChanged();
}

void PeopleSheet::setNamingCluster(const std::optional<int> &position)
{
    if (position == m_namingCluster)
        return;
    m_namingCluster = position;
    // A person's page does not depend on this, so only the page of groups is rebuilt;
    // `updateMiddle` then puts the cursor in its naming field.
    if (!m_selected)
        updateMiddle();
}

// The rename field lives in the header, so switching the mode means building the header again.
void PeopleSheet::setRenaming(bool renaming)
{
    if (renaming == m_renaming)
        return;
    m_renaming = renaming;
    updateHeader();
}

// Choosing the same person again rebuilds nothing, which keeps the page's scroll position.
// Otherwise the rows are remade too, because a row's chosen look is fixed when it is constructed.
void PeopleSheet::setSelected(const std::optional<QUuid> &person)
{
    if (person == m_selected)
        return;
    m_selected = person;
    updateRows();
    updateHeader();
    updateMiddle();
}

void PeopleSheet::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The page is switched before the signal, so a listener that looks at the middle area finds
    // the new one.
    updateMiddle();
    Q_EMIT busyChanged();
}

// Adds one for each person listed by each photo; a missing entry starts at zero. One photo with A
// and B and another with A alone give A 2 and B 1.
void PeopleSheet::recount()
{
    m_photoCounts.clear();
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        for (const QUuid &person : photo->personIDs())
            ++m_photoCounts[person];
    }
}

int PeopleSheet::personPhotoCount(const QUuid &person) const
{
    // Someone found in no photo has no entry, and `value` then gives zero without adding one.
    return m_photoCounts.value(person);
}

// Looks each distance up once, sorts the pairs by it and then drops it, so the sort itself makes
// no lookups.
QList<FaceRef> PeopleSheet::personFaces(const QUuid &person) const
{
    QList<std::pair<float, FaceRef>> ranked;
    for (auto it = m_owners.constBegin(); it != m_owners.constEnd(); ++it) {
        if (it.value() != person)
            continue;
        const std::optional<float> distance = m_state.people().faceDistance(it.key(), person);
        // A face without a known distance counts as 9, which puts it behind those that are nearer
        // than that.
        ranked.append({ distance.value_or(9.0f), it.key() });
    }
    // Equal distances keep the order in which the hash was walked, and that order is arbitrary.
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<FaceRef> faces;
    faces.reserve(ranked.size());
    for (const auto &[distance, face] : std::as_const(ranked))
        faces.append(face);
    return faces;
}

QSet<QByteArray> PeopleSheet::sampleSet(const QUuid &person) const
{
    const Person *found = m_library.person(person);
    // A person no longer in the library has no samples, so callers need no check of their own.
    if (!found)
        return {};
    return QSet<QByteArray>(found->samples.cbegin(), found->samples.cend());
}

// The set comes from the caller, who can build it once with `sampleSet` and test many faces
// against it. A face without a record is no sample.
bool PeopleSheet::isSampleFace(const FaceRef &face, const QSet<QByteArray> &samples) const
{
    const std::optional<FaceRecord> record = m_state.people().faceRecord(face);
    return record && samples.contains(record->print);
}

QString PeopleSheet::photoName(const FaceRef &face) const
{
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (photo->id() == face.photo)
            return photo->name();
    }
    return {};
}

QString PeopleSheet::progressText(int done, int total)
{
    // The noun agrees with the total: "0 de 1 imagen".
    return QStringLiteral("Buscando caras… %1 de %2 %3")
        .arg(QString::number(done), QString::number(total),
            total == 1 ? QStringLiteral("imagen") : QStringLiteral("imágenes"));
}

// ---- Refresh -------------------------------------------------------------------------------

void PeopleSheet::refresh()
{
    // The pass is still adding faces; the change of the total back to zero calls this method
    // again.
    if (m_state.people().facesTotal() != 0)
        return;
    m_state.people().applyOwners();
    m_owners = m_state.people().matchFaces();
    // Needs the owners just matched, since it picks the faces that they leave out.
    const QList<FaceRef> unnamed = FaceGrouping::unownedFaces(m_state, m_owners);
    QList<QByteArray> prints;
    prints.reserve(unnamed.size());
    for (const FaceRef &face : unnamed) {
        const std::optional<FaceRecord> record = m_state.people().faceRecord(face);
        // A face without a record still gets an entry, an empty one. The groups come back as
        // indices into `prints` and are read as indices into `unnamed`, so dropping an entry would
        // shift every later face.
        prints.append(record ? record->print : QByteArray());
    }
    const auto threshold = float(m_library.threshold());
    // Several refreshes may be grouping at once; only the latest one's groups are kept.
    const quint64 number = ++m_refreshNumber;
    // Busy is set before the grouping starts, so the spinner is up even if the result comes
    // quickly.
    setBusy(true);
    // As a child of the window the watcher dies with it, so no late grouping reaches a window that
    // is gone.
    auto *watcher = new QFutureWatcher<Groups>(this);
    // The handler keeps its own copy of `unnamed`, because the indices it receives refer to the
    // list of this refresh, not to that of a later one.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number, unnamed] {
        watcher->deleteLater();
        // If refreshes 4 and 5 overlap and 4 ends second, it finds 5 here and leaves the groups of
        // 5 alone. If it ends first, the window stays busy until 5 is done.
        if (number != m_refreshNumber)
            return;
        QList<QList<FaceRef>> clusters;
        // A cancelled grouping, or one that ended without a result, leaves no groups; asking for
        // its result would have nothing to return.
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0) {
            for (const QList<int> &group : watcher->result()) {
                QList<FaceRef> faces;
                for (const int index : group) {
                    // With `unnamed` holding three faces, a group {0, 2} gives the first and the
                    // third, and an index of 3 is skipped. A group left with no face is dropped.
                    if (index >= 0 && index < unnamed.size())
                        faces.append(unnamed.at(index));
                }
                if (!faces.isEmpty())
                    clusters.append(faces);
            }
        }
        m_clusters = clusters;
        Q_EMIT clustersChanged();
        // The row of the unnamed faces shows the sum of the groups, so it has to be rebuilt after
        // they are stored.
        updateRows();
        // The flag must be down before `updateMiddle`, which would otherwise show the spinner
        // again; `busyChanged` comes last, when the new page is already in place.
        m_busy = false;
        updateMiddle();
        Q_EMIT busyChanged();
    });
    // The future is set after the connection, so that even one already finished is reported to the
    // handler.
    watcher->setFuture(m_grouping(prints, threshold));
}

// ---- Actions -------------------------------------------------------------------------------

void PeopleSheet::selectRow(const std::optional<QUuid> &person)
{
    // Picked faces belong to the page being left, so they do not carry over to the next one.
    if (!m_picked.isEmpty()) {
        m_picked.clear();
        Q_EMIT pickedChanged();
    }
    // Done before the choice changes, so the new person's header does not open with the rename
    // field of the previous one. It also ends a rename when the row clicked is the one already
    // chosen.
    if (person)
        setRenaming(false);
    setSelected(person);
}

void PeopleSheet::createPerson()
{
    const QString name = trimmed(m_newName, Blanks::spaceSeparators);
    // Return in the field arrives here even while the button is disabled, so a blank name has to
    // be turned away again.
    if (name.isEmpty())
        return;
    const QUuid id = m_library.create(name);
    setSelected(id);
    // Clearing the shared name empties the field and disables the button through `newNameChanged`.
    setNewName(QString());
}

// Whoever was chosen, the window goes back to the unnamed faces. The refresh comes after the
// deletion so that the matching runs without this person and the freed faces can be grouped.
void PeopleSheet::deletePerson(const QUuid &person)
{
    m_library.deletePerson(person);
    setSelected(std::nullopt);
    refresh();
}

void PeopleSheet::confirmDeleteAll()
{
    // One question at a time; the pointer is cleared when the box finishes.
    if (m_alert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(),
        QStringLiteral("¿Borrar todos los datos de caras?"), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("deleteAllAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(QStringLiteral(
        "Se borran de este ordenador las personas, sus muestras y las caras detectadas en todas "
        "las imágenes. Las imágenes no se tocan (los nombres ya escritos en el IPTC se quedan). "
        "No se puede deshacer."));
    QPushButton *erase = alert->addButton(QStringLiteral("Borrar"), QMessageBox::AcceptRole);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    alert->setDefaultButton(erase);
    // Escape and the window's close control count as «Cancelar», so neither deletes anything.
    alert->setEscapeButton(cancel);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    // The handler compares the button itself, since the result code of a box with buttons of its
    // own is not a standard one.
    connect(alert, &QMessageBox::finished, this, [this, alert, erase] {
        m_alert = nullptr;
        if (alert->clickedButton() != erase)
            return;
        // The data goes first, then what referred to it: the chosen person and the picked faces.
        // The refresh then starts from the emptied library.
        m_library.deleteAll();
        setSelected(std::nullopt);
        if (!m_picked.isEmpty()) {
            m_picked.clear();
            Q_EMIT pickedChanged();
        }
        refresh();
    });
    // `open` returns at once, so the deletion happens in the handler above and not after this
    // line.
    alert->open();
}

void PeopleSheet::togglePicked(const FaceRef &face)
{
    // `remove` tells whether the face was there, so one call both takes out a picked face and
    // shows that an unpicked one must be added.
    if (!m_picked.remove(face))
        m_picked.insert(face);
    Q_EMIT pickedChanged();
}

void PeopleSheet::goToPhoto(const QUuid &photo)
{
    // The index has to be one in the visible list, so a photo hidden by the filter cannot be
    // reached even though it is in the folder.
    const AppState::PhotoList &visible = m_state.visible();
    const auto it = std::find_if(visible.cbegin(), visible.cend(),
        [&photo](const auto &shown) { return shown->id() == photo; });
    if (it == visible.cend()) {
        // The window stays open here, since there is nothing behind it to show.
        m_state.showToast(
            QStringLiteral("Esa imagen no está entre las que se ven (quita el filtro)"));
        return;
    }
    const int index = int(it - visible.cbegin());
    dismiss();
    if (m_state.currentIndex() != index)
        m_state.setCurrentIndex(index);
    // The photo becomes the whole selection, replacing what was selected before.
    m_state.setSelection({ photo });
    m_state.switchMode(ViewMode::preview);
}

void PeopleSheet::showPersonPhotos(const QUuid &person)
{
    // Starts from the filter in force, so its other conditions stay and only the person changes.
    PhotoFilter filter = m_state.filter();
    filter.person = person;
    m_state.applyFilter(filter);
    dismiss();
}

void PeopleSheet::renamePerson(const QUuid &person)
{
    m_library.rename(person, m_newName);
    // The flag is set directly because `setRenaming` would rebuild the header at once, before the
    // name is cleared. The header is rebuilt below, when both are settled.
    m_renaming = false;
    setNewName(QString());
    updateHeader();
}

void PeopleSheet::addSample(const QUuid &person, const FaceRef &face)
{
    const std::optional<FaceRecord> record = m_state.people().faceRecord(face);
    // Without a record there is no print to add, so nothing changes and no grouping is started.
    if (!record)
        return;
    m_library.addSamples(person, { *record });
    // Samples are what faces are compared with, so one more can bring in faces from the groups or
    // move some between people.
    refresh();
}

void PeopleSheet::removeSample(const QUuid &person, const FaceRef &face)
{
    const std::optional<FaceRecord> record = m_state.people().faceRecord(face);
    if (!record)
        return;
    // A sample is known by its print, not by its photo, so another face with the same print stops
    // being a sample too.
    m_library.removeSample(person, record->print);
    refresh();
}

void PeopleSheet::assignFaces(const QList<FaceRef> &faces, const QUuid &person)
{
    // The records are gathered first and added in one call, so a whole group costs one refresh.
    // Faces without a record are left out.
    QList<FaceRecord> records;
    for (const FaceRef &face : faces) {
        if (const std::optional<FaceRecord> record = m_state.people().faceRecord(face))
            records.append(*record);
    }
    m_library.addSamples(person, records);
    m_picked.clear();
    Q_EMIT pickedChanged();
    refresh();
}

void PeopleSheet::createPersonForFaces(const QList<FaceRef> &faces)
{
    // Only spaces and tabs go here, unlike in `createPerson`: a no-break space at either end stays
    // part of the name.
    const QString name = trimmed(m_newName, Blanks::spacesAndTabs);
    if (name.isEmpty())
        return;
    const QUuid id = m_library.create(name);
    // The name is cleared before the naming ends, because `setNamingCluster` may rebuild the page
    // and it should not be made with the old text. `name` is a copy, so the new person keeps it.
    setNewName(QString());
    setNamingCluster(std::nullopt);
    assignFaces(faces, id);
}

QMenu *PeopleSheet::personMenu(const QUuid &person, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const Person *found = m_library.person(person);
    const QString name = found ? found->name : QString();
    menu->addAction(
        QStringLiteral("Ver sus imágenes"), this, [this, person] { showPersonPhotos(person); });
    // In a menu text `&` marks a shortcut letter, so a name that contains one cannot be passed in
    // raw.
    menu->addAction(PlainText::menuText(QStringLiteral("Eliminar «%1»").arg(name)), this,
        [this, person] { deletePerson(person); });
    return menu;
}

QMenu *PeopleSheet::faceMenu(const FaceRef &face, const QUuid &person, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (const std::optional<FaceRecord> record = m_state.people().faceRecord(face)) {
        // The menu offers one of the two, according to whether the face's print is a sample at
        // this moment. A face without a record gets neither, only the way to its photo.
        if (sampleSet(person).contains(record->print))
            menu->addAction(QStringLiteral("Quitar de las muestras"), this,
                [this, person, face] { removeSample(person, face); });
        else
            menu->addAction(QStringLiteral("Usar como muestra"), this,
                [this, person, face] { addSample(person, face); });
    }
    menu->addAction(
        QStringLiteral("Ir a esta imagen"), this, [this, face] { goToPhoto(face.photo); });
    return menu;
}

void PeopleSheet::dismiss()
{
    m_dialog.reject();
}

// ---- Views ---------------------------------------------------------------------------------

void PeopleSheet::updateRows()
{
    for (PeopleRow *row : std::as_const(m_rows)) {
        // Taking the old rows out of the layout leaves the stretch alone in it, so the new ones
        // can go in from index 0.
        m_rowsLayout->removeWidget(row);
        // This may run inside a click on one of these rows, so the row has to outlive the call.
        discard(row, this);
    }
    m_rows.clear();
    QWidget *list = m_rowsLayout->parentWidget();
    // Groups of 5, 3 and 1 faces show as 9. Until the first grouping ends the row shows 0.
    int unnamedCount = 0;
    for (const QList<FaceRef> &group : std::as_const(m_clusters))
        unnamedCount += int(group.size());
    m_rows.append(
        new PeopleRow(std::nullopt, {}, QStringLiteral("person.crop.circle.badge.questionmark"),
            QStringLiteral("Caras sin nombre"), unnamedCount, !m_selected, list));
    for (const Person &person : m_library.persons()) {
        auto *row = new PeopleRow(person.id, person.thumb.value_or(QByteArray()),
            QStringLiteral("person.crop.circle"), person.name, personPhotoCount(person.id),
            m_selected == person.id, list);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        const QUuid id = person.id;
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint &at) {
            // The menu belongs to the window and not to the row, because a finished grouping can
            // replace the rows while the menu is open.
            QMenu *menu = personMenu(id, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        m_rows.append(row);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        PeopleRow *row = m_rows.at(i);
        m_rowsLayout->insertWidget(i, row);
        row->show();
        const std::optional<QUuid> person = row->person();
        // The person is captured by value: `selectRow` replaces the rows, including the one
        // clicked, and the handler must not depend on it.
        connect(row, &QAbstractButton::clicked, this, [this, person] { selectRow(person); });
    }
}

void PeopleSheet::updateHeader()
{
    if (m_header) {
        m_headerLayout->removeWidget(m_header);
        discard(m_header, this);
    }
    // A chosen person whom the library no longer has gets the header of the unnamed faces, so a
    // deletion reported before the choice is cleared does no harm.
    const Person *person = m_selected ? m_library.person(*m_selected) : nullptr;
    m_header
        = person ? PersonPage::makeHeader(*this, *person) : UnnamedFacesPage::makeHeader(*this);
    m_headerLayout->addWidget(m_header);
    m_header->show();
    // Each rebuild makes a new field without focus, so the cursor is put back for typing to go on.
    if (auto *field = m_header->findChild<NameField *>(QStringLiteral("renameField")))
        field->setFocus();
}

void PeopleSheet::updateProgress()
{
    const int total = m_state.people().facesTotal();
    // A range from 0 to 0 would turn the bar into a moving busy indicator, so the maximum is at
    // least 1.
    m_progressBar->setRange(0, std::max(1, total));
    // The bar stops at its maximum: 12 done of 10 fills it, while the label shows the numbers as
    // they are.
    m_progressBar->setValue(std::min(m_state.people().facesDone(), std::max(1, total)));
    m_progressLabel->setText(progressText(m_state.people().facesDone(), total));
}

// The order of the tests is the priority: a running face pass, then a grouping, then the notice
// that faces cannot be detected, then the page itself. The early returns leave the old content in
// the hidden scroll area.
void PeopleSheet::updateMiddle()
{
    if (m_state.people().facesTotal() > 0) {
        if (!m_facesAvailable) {
            m_middle->setCurrentWidget(m_messageLabel);
            return;
        }
        updateProgress();
        m_middle->setCurrentWidget(m_progressPage);
        return;
    }
    if (m_busy) {
        m_middle->setCurrentWidget(m_busyPage);
        return;
    }
    // The notice takes the page's place only when there is nothing else to show: no groups, nobody
    // chosen, and a folder that has photos.
    if (!m_facesAvailable && m_clusters.isEmpty() && !m_selected && !m_state.photos().isEmpty()) {
        m_middle->setCurrentWidget(m_messageLabel);
        return;
    }
    // `setWidget` would delete the old content on the spot, perhaps in the middle of one of its
    // own clicks. Taking it out first lets `discard` put the deletion off.
    discard(m_scroll->takeWidget(), this);
    m_content = m_selected ? PersonPage::makeContent(*this, *m_selected)
                           : UnnamedFacesPage::makeContent(*this);
    m_scroll->setWidget(m_content);
    m_middle->setCurrentWidget(m_scroll);
    // The naming field, once made, is where the name is typed.
    if (auto *field = m_content->findChild<NameField *>(QStringLiteral("namingField")))
        field->setFocus();
}

QWidget *PeopleSheet::middlePage() const
{
    return m_middle->currentWidget();
}

// Tells the pages apart by pointer and gives an empty text for the scroll area, whose content is
// widgets and not one message.
QString PeopleSheet::middleText() const
{
    QWidget *page = m_middle->currentWidget();
    if (page == m_progressPage)
        return m_progressLabel->text();
    if (page == m_busyPage)
        return QStringLiteral("Agrupando caras…");
    if (page == m_messageLabel)
        return m_messageLabel->text();
    return {};
}
