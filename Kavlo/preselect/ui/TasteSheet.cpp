/*
 * Builds the sheet where the user teaches the taste model, scores the open folder and acts on the
 * best photos. The widgets are made once, mostly without values; rebuild() then fills them from
 * AppState, Preferences and TasteCenter and decides what is shown and enabled. Setting controls
 * just write a "taste." preference, whose change signal leads back to rebuild() through
 * scheduleRebuild(), which merges bursts of signals. Learning, scoring and forgetting are passed
 * to TasteCenter, while selecting, colouring and sorting act on AppState and close the dialog.
 * rebuild() uses nearly every member widget, so the constructor calls it last.
 */
#include "preselect/ui/TasteSheet.h"

#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/SortKey.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "preselect/TasteCenter.h"
#include "preselect/TasteRule.h"
#include "preselect/TasteStore.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/HelpButton.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/common/FocusScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Used in the text of the "needs" hint alone. It has to stay equal to
// TasteTraining::minimumPerClass, which decides whether a model is learnt.
constexpr int kMinimumShown = 15;
// Percentages offered for "Las mejores". The fallback of 20 used for taste.topPercent is one of
// them, so a segment matches when nothing is stored.
constexpr int kTopChoices[] = { 10, 20, 30, 50 };

QLabel *wrappedLabel(const QString &text, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary)
        setTextColor(label, secondaryTextColor());
    return label;
}

// A row of a form: its label on the left, its content on the right.
QWidget *labelledRow(const QString &title, QWidget *content, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrappedLabel(title, row));
    layout->addStretch(1);
    // Callers create the content under the surrounding widget. Moving it into the row makes it
    // appear and vanish with the row, which rebuild() relies on when it hides m_seenRow,
    // m_accuracyRow or m_colorRow.
    content->setParent(row);
    layout->addWidget(content);
    return row;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(name);
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

TasteSheet::TasteSheet(AppState &state, QDialog &dialog, TasteCenter &center)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_center(center)
{
    setObjectName(QStringLiteral("tasteSheet"));
    openAtSize(*this, windowSize, &dialog);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(faintDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    column->addWidget(new SSection(
        QStringLiteral("Lo que ha aprendido"), QStringLiteral("brain"), makeLearnt(form), form));
    column->addWidget(new SSection(QStringLiteral("Qué cuenta como elegida"),
        QStringLiteral("checkmark.circle"), makeRule(form), form));
    column->addWidget(new SSection(QStringLiteral("Puntuar esta carpeta"),
        QStringLiteral("star.leadinghalf.filled"), makeScoring(form), form));
    auto *messageBox = new QWidget(form);
    auto *messageLayout = new QVBoxLayout(messageBox);
    m_message = wrappedLabel(QString(), messageBox, true);
    m_message->setObjectName(QStringLiteral("tasteMessage"));
    messageLayout->addWidget(m_message);
    // The whole section is kept in a member so that rebuild() can hide it when there is no
    // message, rather than leave an empty box.
    m_messageSection = new SSection(QString(), std::nullopt, messageBox, form);
    column->addWidget(m_messageSection);
    column->addStretch(1);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);

    layout->addWidget(faintDivider(this));
    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 14, 14, 14);
    footerRow->addStretch(1);
    QPushButton *close = button(QStringLiteral("Cerrar"), QStringLiteral("close"), footer);
    connect(close, &QAbstractButton::clicked, &m_dialog, &QDialog::reject);
    footerRow->addWidget(close);
    layout->addWidget(footer);

    // A new photo list needs new per-photo connections as well as new counts, so the photos are
    // watched again before the rebuild is queued.
    connect(&m_state, &AppState::photosChanged, this, [this] {
        watchPhotos();
        scheduleRebuild();
    });
    // These signals can come in quick succession while TasteCenter works; going through
    // scheduleRebuild() turns those of one event loop turn into a single refresh.
    for (const auto signal : { &TasteCenter::revisionChanged, &TasteCenter::workingChanged,
             &TasteCenter::messageChanged })
        connect(&m_center, signal, this, &TasteSheet::scheduleRebuild);
    // The controls of this sheet store their values under keys that begin with "taste.", so this
    // is how a choice made here reaches the dependent rows. Other preferences are ignored.
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(QLatin1String("taste.")))
            scheduleRebuild();
    });
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, &TasteSheet::rebuild);
    watchPhotos();
    // Until this call the pickers have no names, the learn and score buttons have no text and no
    // row has been hidden.
    rebuild();
}

QWidget *TasteSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    auto *symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("heart.text.square.fill"), Palette::accent(),
        SymbolDrawing::pixels(24), devicePixelRatioF()));
    row->addWidget(symbol);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    QLabel *title = wrappedLabel(QStringLiteral("Mi gusto"), header);
    QFont font = title->font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    titles->addWidget(title);
    titles->addWidget(wrappedLabel(
        QStringLiteral("Kavlo aprende cómo eliges tú y puntúa las imágenes nuevas de 0 a 100. "
                       "Todo se calcula en este ordenador."),
        header, true));
    row->addLayout(titles, 1);
    row->addWidget(
        new HelpButton(QStringLiteral("mi-gusto"), QStringLiteral("Ayuda de esta ventana"), header),
        0, Qt::AlignVCenter);
    return header;
}

// Entries are added without text, and rebuild() writes "number · name" into them, so a renamed
// label needs no new entries. Unlike a picker with a "no colour" entry, this one always stores a
// real colour value.
QComboBox *TasteSheet::colorPicker(const QString &key, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(key);
    for (const ColorClass color : ColorClasses::allColors())
        picker->addItem(QString(), ColorClasses::rawValue(color));
    // activated is not emitted by setCurrentIndex(), so rebuild() can show the stored colour
    // without writing it back.
    connect(picker, &QComboBox::activated, this, [this, picker, key](int index) {
        m_state.preferences().setValue(key, picker->itemData(index).toLongLong());
    });
    return picker;
}

// Creates the widgets for every state of the store at once: nothing seen yet, seen but without a
// model, and with a model. rebuild() shows those that fit.
QWidget *TasteSheet::makeLearnt(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    m_empty = wrappedLabel(QStringLiteral("Aún nada. Abre una carpeta que ya hayas seleccionado y "
                                          "pulsa «Aprender de esta carpeta». Cuantas más carpetas, "
                                          "mejor acierta."),
        content, true);
    m_empty->setObjectName(QStringLiteral("emptyStore"));
    column->addWidget(m_empty);
    m_seen = wrappedLabel(QString(), content);
    m_seen->setObjectName(QStringLiteral("seen"));
    m_seenRow = labelledRow(QStringLiteral("Imágenes vistas"), m_seen, content);
    column->addWidget(m_seenRow);
    m_accuracy = wrappedLabel(QString(), content);
    m_accuracy->setObjectName(QStringLiteral("accuracy"));
    m_accuracyRow = labelledRow(QStringLiteral("Acierto estimado"), m_accuracy, content);
    column->addWidget(m_accuracyRow);
    m_needs = wrappedLabel(QStringLiteral("Necesita al menos ") + QString::number(kMinimumShown)
            + QStringLiteral(" elegidas y ") + QString::number(kMinimumShown)
            + QStringLiteral(" sin elegir para empezar a puntuar."),
        content);
    m_needs->setObjectName(QStringLiteral("needs"));
    setTextColor(m_needs, SystemColors::orange());
    column->addWidget(m_needs);

    auto *row = new QHBoxLayout;
    m_learn = button(QString(), QStringLiteral("learn"), content);
    // The photo list is read at the moment of the click, so it is the folder open then and not the
    // one open when the sheet was built.
    connect(m_learn, &QAbstractButton::clicked, this,
        [this] { m_center.learn(m_state.photos(), m_state, false); });
    row->addWidget(m_learn);
    row->addStretch(1);
    m_forget = button(QStringLiteral("Olvidar todo…"), QStringLiteral("forget"), content);
    connect(m_forget, &QAbstractButton::clicked, this, &TasteSheet::confirmForget);
    row->addWidget(m_forget);
    column->addLayout(row);

    m_autoLearn = new QCheckBox(
        QStringLiteral("Aprender sola al salir de cada carpeta en la que hayas elegido imágenes"),
        content);
    m_autoLearn->setObjectName(QStringLiteral("taste.autoLearn"));
    // Uses clicked and not toggled: setChecked() in rebuild() emits toggled but never clicked, so
    // refreshing the box cannot write the preference.
    connect(m_autoLearn, &QAbstractButton::clicked, this,
        [this](bool on) { m_state.preferences().setValue(QStringLiteral("taste.autoLearn"), on); });
    column->addWidget(m_autoLearn);
    return content;
}

QWidget *TasteSheet::makeRule(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    m_rule = new QComboBox(content);
    m_rule->setObjectName(QStringLiteral("taste.rule"));
    // The strings are the stored values. Their order must match TasteRules::allCases(), because
    // rebuild() selects the entry by the rule's index in that list and not by its data.
    m_rule->addItem(QStringLiteral("Cualquier color o estrella"), QStringLiteral("anyMark"));
    m_rule->addItem(QStringLiteral("Las que tienen estrellas"), QStringLiteral("stars"));
    m_rule->addItem(QStringLiteral("Las de un color"), QStringLiteral("color"));
    connect(m_rule, &QComboBox::activated, this, [this](int index) {
        m_state.preferences().setValue(QStringLiteral("taste.rule"), m_rule->itemData(index));
    });
    column->addWidget(labelledRow(QStringLiteral("Elegidas"), m_rule, content));

    // Shown for the stars rule only, as the colour row below is for the colour rule; rebuild()
    // switches both.
    m_starsRow = new QWidget(content);
    auto *stars = new QHBoxLayout(m_starsRow);
    stars->setContentsMargins(0, 0, 0, 0);
    m_starsLabel = wrappedLabel(QString(), m_starsRow);
    m_starsLabel->setObjectName(QStringLiteral("starsLabel"));
    m_minStars = new QSpinBox(m_starsRow);
    m_minStars->setObjectName(QStringLiteral("taste.minStars"));
    m_minStars->setRange(1, 5);
    // Only the user's steps: rebuild() sets the value with the signals blocked.
    connect(m_minStars, &QSpinBox::valueChanged, this, [this](int value) {
        m_state.preferences().setValue(QStringLiteral("taste.minStars"), qint64(value));
    });
    stars->addWidget(m_starsLabel, 1);
    stars->addWidget(m_minStars);
    column->addWidget(m_starsRow);

    m_color = colorPicker(QStringLiteral("taste.color"), content);
    m_colorRow = labelledRow(QStringLiteral("Color"), m_color, content);
    column->addWidget(m_colorRow);
    column->addWidget(new Hint(QStringLiteral("Las demás imágenes de la carpeta cuentan como "
                                              "descartadas."),
        content));
    return content;
}

QWidget *TasteSheet::makeScoring(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    auto *scoreRow = new QHBoxLayout;
    // The text depends on the photos and their scores, so rebuild() supplies it.
    QPushButton *score = button(QString(), QStringLiteral("score"), content);
    // The section's main action, drawn as a prominent button that Return does not press.
    DialogButtons::prominent(*score);
    m_score = score;
    connect(m_score, &QAbstractButton::clicked, this,
        [this] { m_center.score(m_state.photos(), m_state); });
    scoreRow->addWidget(m_score);
    scoreRow->addStretch(1);
    column->addLayout(scoreRow);

    // Groups what makes sense only once photos have scores, so that rebuild() can hide the
    // percentage, the colour and the three actions together.
    m_best = new QWidget(content);
    auto *best = new QVBoxLayout(m_best);
    best->setContentsMargins(0, 0, 0, 0);
    QList<SegmentedPicker::Choice> tops;
    for (const int choice : kTopChoices)
        tops.append({ QStringLiteral("El ") + QString::number(choice) + QStringLiteral(" %"),
            double(choice) });
    m_topPercent = new SegmentedPicker(tops, m_best);
    m_topPercent->setObjectName(QStringLiteral("topPercent"));
    m_topPercent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The picker works with doubles while the preference is an integer; the choices are whole
    // numbers, so the conversion loses nothing.
    connect(m_topPercent, &SegmentedPicker::chosen, this, [this](double choice) {
        m_state.preferences().setValue(QStringLiteral("taste.topPercent"), qint64(choice));
    });
    best->addWidget(labelledRow(QStringLiteral("Las mejores"), m_topPercent, m_best));
    auto *actions = new QHBoxLayout;
    QPushButton *select
        = button(QStringLiteral("Seleccionarlas"), QStringLiteral("selectBest"), m_best);
    connect(select, &QAbstractButton::clicked, this, &TasteSheet::selectBest);
    actions->addWidget(select);
    m_markColor = colorPicker(QStringLiteral("taste.markColor"), m_best);
    m_markColor->setFixedWidth(150);
    actions->addWidget(m_markColor);
    QPushButton *color
        = button(QStringLiteral("Ponerles este color"), QStringLiteral("colorBest"), m_best);
    connect(color, &QAbstractButton::clicked, this, &TasteSheet::colorBest);
    actions->addWidget(color);
    actions->addStretch(1);
    best->addLayout(actions);
    QPushButton *sort = button(QStringLiteral("Ordenar por mi gusto (las mejores primero)"),
        QStringLiteral("sortBest"), m_best);
    connect(sort, &QAbstractButton::clicked, this, &TasteSheet::sortByTaste);
    best->addWidget(sort, 0, Qt::AlignLeft);
    column->addWidget(m_best);
    column->addWidget(new Hint(QStringLiteral("La nota aparece en la barra de la imagen en grande "
                                              "(«Gusto 82»). Es una ayuda para la primera pasada: "
                                              "la decisión sigue siendo tuya."),
        content));
    return content;
}

TasteSheet::PhotoList TasteSheet::topPhotos(const PhotoList &scored, qint64 percent)
{
    const qsizetype n = scored.size();
    // Needed before the clamp below, whose lower bound 1 would exceed the upper bound 0;
    // std::clamp is undefined in that case.
    if (n == 0)
        return {};
    const qsizetype k
        = std::clamp<qsizetype>(qsizetype(std::round(double(percent) * double(n) / 100.0)), 1, n);
    // Sorts a copy, so the caller's list keeps its order. The list holds shared pointers, which
    // makes the copy cheap and leaves the photos themselves shared.
    PhotoList sorted = scored;
    // Stable, so photos with equal scores keep the order they came in and the cut at k gives the
    // same result each time. A photo without a score would count as 0.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a->tasteScore().value_or(0) > b->tasteScore().value_or(0);
    });
    return sorted.mid(0, k);
}

TasteSheet::PhotoList TasteSheet::images() const
{
    return TasteCenter::tastePhotos(m_state.photos());
}

// Goes through images(), so a photo that TasteCenter leaves out of tastePhotos() is not listed
// even if it has a score.
TasteSheet::PhotoList TasteSheet::scored() const
{
    PhotoList result;
    for (const std::shared_ptr<Photo> &photo : images()) {
        if (photo->tasteScore())
            result.append(photo);
    }
    return result;
}

void TasteSheet::selectBest()
{
    // The fallback of 20 has to agree with the one in rebuild() and colorBest(), or the action
    // would cover a different share than the picker shows.
    const PhotoList best = topPhotos(
        scored(), m_state.preferences().integer(QStringLiteral("taste.topPercent")).value_or(20));
    QSet<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : best)
        ids.insert(photo->id());
    // Replaces the former selection, with an empty one if nothing is scored.
    m_state.setSelection(ids);
    if (!best.isEmpty()) {
        // best.first() is the photo with the highest score. It may be absent from the visible
        // list, in which case indexOf() gives -1 and the current photo stays where it is.
        const qsizetype index = m_state.visible().indexOf(best.first());
        if (index >= 0)
            m_state.setCurrentIndex(int(index));
    }
    m_dialog.accept();
}

void TasteSheet::colorBest()
{
    // Takes the colour from the preference, which the picker writes as soon as the user chooses.
    // The fallback 3 matches the one rebuild() uses to show the picker.
    const std::optional<ColorClass> color = ColorClasses::fromRaw(
        m_state.preferences().integer(QStringLiteral("taste.markColor")).value_or(3));
    // A stored number that stands for no colour leaves the photos unmarked and the dialog open.
    if (!color)
        return;
    // The list is settled before the dialog closes, so the later call colours exactly these
    // photos.
    const PhotoList best = topPhotos(
        scored(), m_state.preferences().integer(QStringLiteral("taste.topPercent")).value_or(20));
    m_dialog.accept();
    // On the next turn of the event loop, once the sheet has gone.
    AppState *state = &m_state;
    // The context object is the state and not the sheet, which may already be destroyed when the
    // timer fires; for the same reason the lambda does not capture `this`. Its copy of the list
    // holds shared pointers, so the photos stay alive until they are coloured.
    QTimer::singleShot(0, state, [state, color, best] { state->setColor(*color, best); });
}

// Leaves the ordering to AppState and does not use topPhotos(), so the chosen percentage plays no
// part.
void TasteSheet::sortByTaste()
{
    m_state.setSort(SortKey::taste, false);
    m_dialog.accept();
}

// Asks before anything is forgotten. The box opens without blocking, so this function returns at
// once and the answer arrives through the button's signal.
void TasteSheet::confirmForget()
{
    auto *box = new QMessageBox(QMessageBox::Warning,
        QStringLiteral("¿Olvidar todo lo que Kavlo ha aprendido de tu gusto?"),
        QStringLiteral("¿Olvidar todo lo que Kavlo ha aprendido de tu gusto?"),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("forgetDialog"));
    box->setInformativeText(QStringLiteral("Tendrá que volver a aprender de tus carpetas. Tus "
                                           "imágenes y sus marcas no cambian."));
    QPushButton *forget = box->addButton(QStringLiteral("Olvidar"), QMessageBox::DestructiveRole);
    forget->setObjectName(QStringLiteral("confirmForget"));
    // As the one button with the reject role it is also what Escape triggers, so dismissing the
    // question forgets nothing.
    box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // The box is created on the heap for each question; without this, closed boxes would pile up
    // as children of the sheet until it is destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(forget, &QAbstractButton::clicked, this, [this] { m_center.forget(); });
    box->open();
}

// Rebinds the sheet to the present photo list: 200 photos give 800 connections, four signals for
// each. It has to run whenever the list changes.
void TasteSheet::watchPhotos()
{
    // Without this step a photo that stays in the list would be connected twice, and one that left
    // it but is still alive would go on causing rebuilds. Disconnecting the handle of a photo
    // already destroyed does nothing.
    for (const QMetaObject::Connection &connection : std::as_const(m_photoConnections))
        disconnect(connection);
    m_photoConnections.clear();
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        for (const auto signal : { &Photo::urlChanged, &Photo::colorClassChanged,
                 &Photo::ratingChanged, &Photo::tasteScoreChanged })
            m_photoConnections.append(
                connect(photo.get(), signal, this, &TasteSheet::scheduleRebuild));
    }
}

// Merges requests: if 500 photos change their score in one turn of the event loop, the first call
// starts the timer, the other 499 return early and rebuild() runs once.
void TasteSheet::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // With the sheet as context, the pending call is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuild(), so a change signalled during the rebuild queues another one
        // instead of being lost.
        m_rebuildPending = false;
        rebuild();
    });
}

// Brings every changing widget in line with the current state. It can run at any time after
// construction and must not write preferences, since a write to a "taste." key would queue the
// next rebuild.
void TasteSheet::rebuild()
{
    const Preferences &store = m_state.preferences();
    // These counts cover everything the store has learnt from, whereas folderPicked below counts
    // the open folder under the rule set now.
    const auto [total, picked] = m_center.store().counts();
    const std::optional<TasteModel> model = m_center.store().model();
    const PhotoList photos = images();
    const qsizetype folderPicked = std::count_if(photos.cbegin(), photos.cend(),
        [&store](const auto &p) { return TasteCenter::isPicked(*p, store); });
    const qsizetype scoredCount = scored().size();
    const bool working = m_center.working();

    m_empty->setVisible(total == 0);
    m_seenRow->setVisible(total > 0);
    // Counted as the learn button counts: "1 elegida".
    m_seen->setText(QString::number(total) + QStringLiteral(" (") + QString::number(picked)
        + (picked == 1 ? QStringLiteral(" elegida)") : QStringLiteral(" elegidas)")));
    // Once something has been seen, exactly one of the accuracy row and the "needs" hint is shown,
    // depending on whether a model exists. The hint follows the model and not the counts.
    m_accuracyRow->setVisible(total > 0 && model.has_value());
    m_needs->setVisible(total > 0 && !model);
    // A model can exist without an accuracy: learnModel() measures it only when the rows held back
    // contain 5 of each class. A measured 0.824 is shown as "82 %".
    if (model && model->accuracy) {
        m_accuracy->setText(
            QString::number(qint64(std::round(*model->accuracy * 100))) + QStringLiteral(" %"));
        // The exact value is compared and not the rounded one, so an accuracy just under the limit
        // can show the same percentage without turning green.
        setTextColor(m_accuracy,
            *model->accuracy >= goodAccuracy ? SystemColors::green() : secondaryTextColor());
    } else {
        m_accuracy->setText(QStringLiteral("aún sin medir"));
        setTextColor(m_accuracy, secondaryTextColor());
    }
    m_learn->setText(QStringLiteral("Aprender de esta carpeta (") + QString::number(folderPicked)
        + (folderPicked == 1 ? QStringLiteral(" elegida de ") : QStringLiteral(" elegidas de "))
        + QString::number(photos.size()) + QLatin1Char(')'));
    // Learning, forgetting and scoring are all disabled while TasteCenter works, so none of them
    // can be started here on top of another.
    m_learn->setEnabled(!working && !m_state.photos().isEmpty());
    m_forget->setEnabled(total > 0 && !working);
    m_autoLearn->setChecked(TasteCenter::autoLearnPref(store));

    const TasteRule rule = TasteCenter::rulePref(store);
    // Selects by position, which holds as long as the entries in makeRule() follow allCases().
    m_rule->setCurrentIndex(int(TasteRules::allCases().indexOf(rule)));
    m_starsRow->setVisible(rule == TasteRule::stars);
    const qint64 minStars = store.integer(QStringLiteral("taste.minStars")).value_or(1);
    {
        // Without the blocker, setValue() would emit valueChanged and store the clamped number. A
        // stored 9 is shown as 5 and stays 9 until the user steps the box.
        const QSignalBlocker blocker(m_minStars);
        m_minStars->setValue(int(std::clamp<qint64>(minStars, 1, 5)));
    }
    // The label names what the stepper shows, also for a stored value outside its range.
    m_starsLabel->setText(QStringLiteral("Con ") + QString::number(m_minStars->value())
        + QStringLiteral(" o más estrellas"));
    m_colorRow->setVisible(rule == TasteRule::color);
    // Names are written again at each rebuild because the user can rename labels; the entries'
    // data, which findData() searches below, is not touched.
    for (QComboBox *picker : { m_color, m_markColor }) {
        for (int i = 0; i < picker->count(); ++i) {
            const int value = picker->itemData(i).toInt();
            picker->setItemText(i,
                QString::number(value) + QStringLiteral(" · ")
                    + Appearance::shared().labelName(value));
        }
    }
    // A stored number that is not among the colours gives index -1, so the picker shows no entry
    // and the preference is left alone.
    m_color->setCurrentIndex(
        m_color->findData(int(store.integer(QStringLiteral("taste.color")).value_or(3))));
    m_markColor->setCurrentIndex(
        m_markColor->findData(int(store.integer(QStringLiteral("taste.markColor")).value_or(3))));

    // One image is counted as every count is: "Puntuar 1 imagen".
    const QString scoreAll = photos.size() == 1 ? QStringLiteral("Puntuar 1 imagen")
                                                : QStringLiteral("Puntuar las ")
            + QString::number(photos.size()) + QStringLiteral(" imágenes");
    // One scored photo is enough to change the text to "Volver a puntuar", even if others have no
    // score yet; the click passes the whole folder in both cases.
    m_score->setText(scoredCount == 0 ? scoreAll : QStringLiteral("Volver a puntuar"));
    // Scoring needs a learnt model, so the button stays disabled in a new store until enough
    // photos of both kinds have been seen.
    m_score->setEnabled(model.has_value() && !working && !photos.isEmpty());
    m_best->setVisible(scoredCount > 0);
    const qint64 top = store.integer(QStringLiteral("taste.topPercent")).value_or(20);
    m_topPercent->setValue(double(top));

    // The message belongs to TasteCenter; its messageChanged signal brings new text here, and an
    // empty one removes the section from view.
    m_messageSection->setVisible(!m_center.message().isEmpty());
    m_message->setText(m_center.message());
}
