/*
 * Builds the form of the general pane and ties its controls to two stores: plain preferences, and
 * properties of AppState such as the sort order. A user's change travels from the control's signal
 * into one of the stores; the stores' change signals then lead to refresh(), which reads
 * everything again and shows it. That return path must not look like a user's change, so the check
 * boxes, combo boxes and spin box are updated with their signals blocked. The constructor relies
 * on a fixed order: makeForm() creates the controls, the stores are connected, and a first
 * refresh() fills in the values. Emptying the sharpness cache stands apart, running on a worker
 * thread and reporting back with a signal.
 */
#include "settings/ui/GeneralSettings.h"

#include "focus/FocusState.h"
#include "focus/SharpnessCache.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Prefs.h"
#include "model/SortKey.h"
#include "platform/prefs/Preferences.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Each of these keys is also the object name of its control. Writes below use the constants, while
// refresh() reads most of the values through Prefs, so the spelling here has to agree with the
// keys Prefs reads.
const QString kReopenLastFolder = QStringLiteral("reopenLastFolder");
const QString kToggleSameKey = QStringLiteral("toggleSameKey");
const QString kWatchFolder = QStringLiteral("watchFolder");
const QString kNotifyNew = QStringLiteral("notifyNew");
const QString kFollowNew = QStringLiteral("followNew");
const QString kDragFiles = QStringLiteral("dragFiles");
const QString kBurstGap = QStringLiteral("burstGap");
const QString kBurstMin = QStringLiteral("burstMin");
const QString kAnalyzeSharpness = QStringLiteral("analyzeSharpness");
const QString kSharpSensitivity = QStringLiteral("sharpSensitivity");
// Shown when nothing is stored. Both must equal the data of an entry added in makeForm(),
// otherwise the picker would come up with no selection.
const QString kDefaultDragFiles = QStringLiteral("all");
const QString kDefaultSharpSensitivity = QStringLiteral("normal");

// The layout is not returned: callers add their rows through content->layout(). It has no margins
// of its own, so nested rows add no extra indentation.
QWidget *column(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    return content;
}

// Shows a value without storing it.
void showValue(QCheckBox *toggle, bool on)
{
    // QCheckBox::toggled also fires for changes made by code. Unblocked, a refresh would write the
    // shown value straight back to the store it came from.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(on);
}

// Selects the entry whose data equals `value`, or none when no entry has it.
void showValue(QComboBox *picker, const QVariant &value)
{
    const QSignalBlocker blocker(picker);
    // An index of -1 clears the selection. A gap of 1.5 seconds, for example, matches none of the
    // 0.5, 1, 2 and 3 entries, so the picker stays blank instead of claiming a value that is not
    // in force, and the stored one is left alone.
    int index = -1;
    for (int i = 0; i < picker->count(); ++i) {
        // The comparison is between variants, so `value` should have the type given to addItem:
        // text for the sort, drag and sensitivity pickers, a double for the burst gap. The first
        // match wins.
        if (picker->itemData(i) == value) {
            index = i;
            break;
        }
    }
    picker->setCurrentIndex(index);
}

} // namespace

// The pane holds references to the state and its preferences, so both must outlive it.
GeneralSettings::GeneralSettings(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_preferences(state.preferences())
{
    setObjectName(QStringLiteral("GeneralSettings"));
    // This has to come before the connections and the first refresh(), which uses the control
    // pointers without checking them for null.
    scrolledPage(this, makeForm());

    // The slot takes no arguments, so a change of any key refreshes the whole pane, including keys
    // it does not show.
    connect(&m_preferences, &Preferences::valueChanged, this, &GeneralSettings::refresh);
    // The braces deduce a single element type, so a signal added here must have the same signature
    // as the others.
    for (auto signal :
        { &AppState::showSidebarChanged, &AppState::showInfoChanged, &AppState::autoAdvanceChanged,
            &AppState::sortKeyChanged, &AppState::sortAscendingChanged }) {
        connect(&m_state, signal, this, &GeneralSettings::refresh);
    }
    // The signals report only later changes; the values already in force have to be read once by
    // hand.
    refresh();
}

// Creates the controls without their values and returns a form that has no parent yet; the
// constructor hands it to scrolledPage(). The stored toggles write directly to the preferences,
// whereas the sidebar, information panel, automatic advance and sort order go through AppState
// setters, matching where refresh() reads them.
QWidget *GeneralSettings::makeForm()
{
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    // A toggle that stores its key when the user flips it.
    const auto storedToggle = [this](const QString &text, const QString &key, QWidget *parent) {
        auto *toggle = new QCheckBox(text, parent);
        toggle->setObjectName(key);
        // The key is captured by value because the connection lives on after both this helper and
        // makeForm() have returned.
        connect(toggle, &QCheckBox::toggled, this,
            [this, key](bool on) { m_preferences.setValue(key, on); });
        return toggle;
    };

    // Al abrir la app.
    QWidget *opening = column(form);
    m_reopenLastFolder
        = storedToggle(QStringLiteral("Abrir la última carpeta usada"), kReopenLastFolder, opening);
    m_showSidebar = new QCheckBox(QStringLiteral("Mostrar la columna de carpetas"), opening);
    m_showSidebar->setObjectName(QStringLiteral("showSidebar"));
    connect(
        m_showSidebar, &QCheckBox::toggled, this, [this](bool on) { m_state.setShowSidebar(on); });
    m_showInfo
        = new QCheckBox(QStringLiteral("Mostrar el panel de información y filtros"), opening);
    m_showInfo->setObjectName(QStringLiteral("showInfo"));
    connect(m_showInfo, &QCheckBox::toggled, this, [this](bool on) { m_state.setShowInfo(on); });
    for (QCheckBox *toggle : { m_reopenLastFolder, m_showSidebar, m_showInfo })
        opening->layout()->addWidget(toggle);
    layout->addWidget(new SSection(QStringLiteral("Al abrir la app"), std::nullopt, opening, form));

    // Marcado.
    QWidget *marking = column(form);
    m_autoAdvance
        = new QCheckBox(QStringLiteral("Avanzar a la siguiente imagen al marcar"), marking);
    m_autoAdvance->setObjectName(QStringLiteral("autoAdvance"));
    connect(
        m_autoAdvance, &QCheckBox::toggled, this, [this](bool on) { m_state.setAutoAdvance(on); });
    m_toggleSameKey = storedToggle(
        QStringLiteral("Pulsar otra vez la misma tecla quita la marca"), kToggleSameKey, marking);
    marking->layout()->addWidget(m_autoAdvance);
    marking->layout()->addWidget(m_toggleSameKey);
    marking->layout()->addWidget(new Hint(
        CullingKeys::keysText(QStringLiteral("Por ejemplo: 1 pone rojo; si ya estaba en rojo, lo "
                                             "quita. Igual con las estrellas (⌘1–5).")),
        marking));
    layout->addWidget(new SSection(QStringLiteral("Marcado"), std::nullopt, marking, form));

    // Carpeta vigilada.
    QWidget *watched = column(form);
    m_watchFolder = storedToggle(
        QStringLiteral("Mostrar al momento las imágenes que lleguen a la carpeta abierta"),
        kWatchFolder, watched);
    m_notifyNew = storedToggle(
        QStringLiteral("Avisar cuando lleguen imágenes nuevas"), kNotifyNew, watched);
    m_followNew
        = storedToggle(QStringLiteral("En la vista grande, saltar a la última imagen que llegue"),
            kFollowNew, watched);
    for (QCheckBox *toggle : { m_watchFolder, m_notifyNew, m_followNew })
        watched->layout()->addWidget(toggle);
    watched->layout()->addWidget(new Hint(
        QStringLiteral("Para cuando la cámara envía las imágenes al ordenador durante el trabajo "
                       "(FTP o cable) o las copias desde el gestor de archivos. Se espera a que "
                       "cada archivo termine de copiarse. Las nuevas llevan la marca «NUEVA» "
                       "hasta que las ves en grande, y tienen su filtro."),
        watched));
    layout->addWidget(
        new SSection(QStringLiteral("Carpeta vigilada"), std::nullopt, watched, form));

    // Arrastrar imágenes fuera de Kavlo.
    QWidget *drag = column(form);
    m_dragFiles = new QComboBox(drag);
    m_dragFiles->setObjectName(kDragFiles);
    m_dragFiles->addItem(QStringLiteral("Todos sus archivos (RAW y JPG)"), QStringLiteral("all"));
    m_dragFiles->addItem(QStringLiteral("Solo el JPG (si lo hay)"), QStringLiteral("jpg"));
    // QComboBox::activated is emitted for a user's choice only, not for setCurrentIndex(), so
    // showing a value never stores it. What is stored is the entry's data, "all" or "jpg", which
    // leaves the visible text free to change.
    connect(m_dragFiles, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kDragFiles, m_dragFiles->itemData(index).toString());
    });
    drag->layout()->addWidget(
        labelledRow(QStringLiteral("Al arrastrar se llevan"), m_dragFiles, drag));
    // Mail and Messages are macOS applications: on Linux the hint names WhatsApp and e-mail.
    drag->layout()->addWidget(
        new Hint(CullingKeys::keysText(QStringLiteral(
                     "Arrastra imágenes a una carpeta del gestor de archivos, a WhatsApp o "
                     "el correo: siempre se copian, nunca se mueven. Si las arrastras con ⌥ "
                     "pulsada, se hace lo contrario de lo elegido aquí.")),
            drag));
    layout->addWidget(new SSection(
        QStringLiteral("Arrastrar imágenes fuera de Kavlo"), std::nullopt, drag, form));

    // Orden de las imágenes: both pickers go through AppState::setSort, each keeping the
    // other half of the order.
    QWidget *order = column(form);
    m_sortKey = new QComboBox(order);
    m_sortKey->setObjectName(QStringLiteral("sortKey"));
    for (const SortKey key : SortKeys::allCases())
        m_sortKey->addItem(SortKeys::title(key), SortKeys::rawValue(key));
    connect(m_sortKey, &QComboBox::activated, this, [this](int index) {
        // Text that names no sort key gives an empty optional, and the order then stays as it was.
        if (const std::optional<SortKey> key
            = SortKeys::fromRaw(m_sortKey->itemData(index).toString()))
            m_state.setSort(*key, m_state.sortAscending());
    });
    // The segments carry numbers, 1 for ascending and 0 for descending. The handler turns them
    // back into a bool by comparing with 0, and refresh() uses the same two numbers.
    m_sortDirection = new SegmentedPicker(
        { { QStringLiteral("Ascendente"), 1 }, { QStringLiteral("Descendente"), 0 } }, order);
    m_sortDirection->setObjectName(QStringLiteral("sortAscending"));
    connect(m_sortDirection, &SegmentedPicker::chosen, this,
        [this](double ascending) { m_state.setSort(m_state.sortKey(), ascending != 0); });
    order->layout()->addWidget(labelledRow(QStringLiteral("Ordenar por"), m_sortKey, order));
    order->layout()->addWidget(labelledRow(QStringLiteral("Sentido"), m_sortDirection, order));
    layout->addWidget(
        new SSection(QStringLiteral("Orden de las imágenes"), std::nullopt, order, form));

    // Ráfagas y nitidez.
    QWidget *bursts = column(form);
    m_burstGap = new QComboBox(bursts);
    m_burstGap->setObjectName(kBurstGap);
    // The text has a decimal comma for display, while the double beside it is what gets stored and
    // later matched by showValue().
    const std::pair<const char *, double> gaps[]
        = { { "0,5 s", 0.5 }, { "1 s", 1.0 }, { "2 s", 2.0 }, { "3 s", 3.0 } };
    for (const auto &[text, seconds] : gaps)
        m_burstGap->addItem(QString::fromUtf8(text), seconds);
    connect(m_burstGap, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kBurstGap, m_burstGap->itemData(index).toDouble());
    });
    bursts->layout()->addWidget(labelledRow(
        QStringLiteral("Imágenes de una ráfaga: separadas como mucho"), m_burstGap, bursts));

    auto *minimumRow = new QWidget(bursts);
    auto *minimumLayout = new QHBoxLayout(minimumRow);
    minimumLayout->setContentsMargins(0, 0, 0, 0);
    // Left empty here because refresh() writes the text together with the current number.
    m_burstMinLabel = plainLabel(QString(), minimumRow);
    m_burstMinLabel->setObjectName(QStringLiteral("burstMinLabel"));
    m_burstMin = new QSpinBox(minimumRow);
    m_burstMin->setObjectName(kBurstMin);
    // Set before valueChanged is connected. A new spin box holds 0, so this range moves it to 2
    // and emits the signal; with the connection already made, merely building the form would store
    // a minimum of 2.
    m_burstMin->setRange(2, 10);
    m_burstMin->setSingleStep(1);
    connect(m_burstMin, &QSpinBox::valueChanged, this,
        [this](int frames) { m_preferences.setValue(kBurstMin, qint64(frames)); });
    minimumLayout->addWidget(m_burstMinLabel, 1);
    minimumLayout->addWidget(m_burstMin);
    bursts->layout()->addWidget(minimumRow);

    m_analyzeSharpness = storedToggle(
        QStringLiteral("Medir la nitidez al abrir una carpeta"), kAnalyzeSharpness, bursts);
    bursts->layout()->addWidget(m_analyzeSharpness);

    m_sharpSensitivity = new QComboBox(bursts);
    m_sharpSensitivity->setObjectName(kSharpSensitivity);
    // The data strings are what the preference holds, and "normal" must remain among them as the
    // default.
    m_sharpSensitivity->addItem(
        QStringLiteral("Con poco desenfoque (estricto)"), QStringLiteral("strict"));
    m_sharpSensitivity->addItem(QStringLiteral("Normal"), QStringLiteral("normal"));
    m_sharpSensitivity->addItem(
        QStringLiteral("Solo si está muy desenfocada"), QStringLiteral("loose"));
    connect(m_sharpSensitivity, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kSharpSensitivity, m_sharpSensitivity->itemData(index).toString());
    });
    bursts->layout()->addWidget(
        labelledRow(QStringLiteral("Considerar desenfocada"), m_sharpSensitivity, bursts));

    auto *actions = new QWidget(bursts);
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_detectBursts = new QPushButton(QStringLiteral("Volver a buscar ráfagas"), actions);
    m_detectBursts->setObjectName(QStringLiteral("detectBursts"));
    connect(
        m_detectBursts, &QPushButton::clicked, this, [this] { m_state.focus().detectBursts(); });
    m_clearSharpnessCache = new QPushButton(QStringLiteral("Borrar la caché de nitidez"), actions);
    m_clearSharpnessCache->setObjectName(QStringLiteral("clearSharpnessCache"));
    connect(
        m_clearSharpnessCache, &QPushButton::clicked, this, &GeneralSettings::clearSharpnessCache);
    actionsLayout->addWidget(m_detectBursts);
    actionsLayout->addWidget(m_clearSharpnessCache);
    actionsLayout->addStretch(1);
    bursts->layout()->addWidget(actions);
    bursts->layout()->addWidget(new Hint(
        QStringLiteral("Si hay caras, el enfoque se mide en los ojos a resolución completa, sin "
                       "que el ruido de un ISO alto cuente como detalle; con gafas o de perfil se "
                       "mide lo que hay en el plano de los ojos. Vale la cara mejor enfocada. Sin "
                       "caras, se mide en la zona más nítida (un fondo desenfocado a propósito no "
                       "penaliza). Los ojos cerrados solo se buscan en caras de frente. Tecla B: "
                       "comparar la ráfaga de la imagen actual."),
        bursts));
    layout->addWidget(
        new SSection(QStringLiteral("Ráfagas y nitidez"), std::nullopt, bursts, form));
    // Takes up the spare height, so that the sections stay together at the top of a tall window.
    layout->addStretch(1);
    return form;
}

// Runs once at construction and again after each reported change, including those started by this
// pane's own controls. It only reads from the stores, which keeps a change from circling back into
// another write.
void GeneralSettings::refresh()
{
    showValue(m_reopenLastFolder, Prefs::reopenLastFolder(m_preferences));
    showValue(m_showSidebar, m_state.showSidebar());
    showValue(m_showInfo, m_state.showInfo());
    showValue(m_autoAdvance, m_state.autoAdvance());
    showValue(m_toggleSameKey, Prefs::toggleSameKey(m_preferences));

    // The two announcements only matter while the folder is watched; they keep their values.
    const bool watching = Prefs::watchFolder(m_preferences);
    showValue(m_watchFolder, watching);
    showValue(m_notifyNew, Prefs::notifyNew(m_preferences));
    showValue(m_followNew, Prefs::followNew(m_preferences));
    // Disabling leaves the check mark as it is: with watching off and notices on, the box is
    // greyed but still checked, and switching watching on again brings the earlier choice back.
    m_notifyNew->setEnabled(watching);
    m_followNew->setEnabled(watching);

    // The default covers a missing value only. A stored text that matches no entry is passed on as
    // it is and leaves the picker without a selection.
    showValue(m_dragFiles, m_preferences.string(kDragFiles).value_or(kDefaultDragFiles));
    showValue(m_sortKey, SortKeys::rawValue(m_state.sortKey()));
    m_sortDirection->setValue(m_state.sortAscending() ? 1 : 0);

    showValue(m_burstGap, Prefs::burstGap(m_preferences));
    const qint64 frames = Prefs::burstMin(m_preferences);
    m_burstMinLabel->setText(
        QStringLiteral("Mínimo de imágenes para ser ráfaga: ") + QString::number(frames));
    {
        // Blocked because valueChanged would store the clamped number. If the preference gives 12,
        // the box shows 10, the label above still says 12, and the preference is not overwritten
        // by a mere display.
        const QSignalBlocker blocker(m_burstMin);
        // Clamped while still 64 bits wide. Converting to int first could wrap a huge value into
        // the range: 4294967298 would typically become 2, whereas clamping first gives 10.
        m_burstMin->setValue(int(std::clamp<qint64>(frames, 2, 10)));
    }
    showValue(m_analyzeSharpness, Prefs::analyzeSharpness(m_preferences));
    showValue(m_sharpSensitivity,
        m_preferences.string(kSharpSensitivity).value_or(kDefaultSharpSensitivity));
}

// Returns at once; the end of the work is announced by sharpnessCacheCleared(). Each call has its
// own watcher, owned by the pane. If the pane is destroyed first, the watcher goes with it and no
// signal is sent, but a task already running carries on, which is possible because its lambda
// captures nothing of the pane.
void GeneralSettings::clearSharpnessCache()
{
    // Loading the shared cache on first use and deleting its file are file work.
    auto *watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture(), so that even a task that ends immediately is noticed. The
    // handler runs in the pane's thread, not the worker's.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deferred because the watcher is still emitting its own signal at this point; deleting it
        // directly would destroy the sender in the middle of the call.
        watcher->deleteLater();
        Q_EMIT sharpnessCacheCleared();
    });
    watcher->setFuture(QtConcurrent::run([] { SharpnessCache::shared().clear(); }));
}
