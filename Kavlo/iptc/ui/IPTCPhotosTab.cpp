#include "iptc/ui/IPTCPhotosTab.h"

#include "iptc/IPTCEditor.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "iptc/IPTCTemplate.h"
#include "iptc/ui/IPTCCard.h"
#include "iptc/ui/IPTCFieldRow.h"
#include "iptc/ui/IPTCListRow.h"
#include "iptc/ui/IPTCThumb.h"
#include "model/CoreState.h"
#include "model/CullingKeys.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/PlainText.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// The example RAW file name of "{archivo}" and "{nombre}".
constexpr char exampleRawName[] = "DSC_4821";

QLabel *textLabel(const QString &text, double points, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    return label;
}

void setSecondary(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
}

// A bar of the tab: items centred, 12 apart, 22 in from the sides and 12 from top and bottom.
QHBoxLayout *barLayout(QWidget *bar)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 12, 22, 12);
    row->setSpacing(12);
    return row;
}

QToolButton *menuButton(const QString &text, const QString &symbol, QMenu *menu, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(Symbol::icon(symbol, Qt::white, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The overlapping thumbnails: each 14 over the one before it, the first one on top.
void layOutThumbnails(QWidget *stack, const IPTCEditor::PhotoList &photos)
{
    const QList<IPTCThumb *> old = stack->findChildren<IPTCThumb *>(Qt::FindDirectChildrenOnly);
    for (IPTCThumb *thumb : old)
        delete thumb;
    const qsizetype count = std::min<qsizetype>(photos.size(), 5);
    const int step = IPTCThumb::side - 14;
    stack->setFixedSize(count == 0 ? 0 : IPTCThumb::side + int(count - 1) * step, IPTCThumb::side);
    // Made last to first, so that each one lies under the ones before it.
    for (qsizetype i = count - 1; i >= 0; --i) {
        auto *thumb = new IPTCThumb(photos.at(i), stack);
        thumb->setObjectName(QStringLiteral("iptcThumb%1").arg(i));
        thumb->move(int(i) * step, 0);
        thumb->show();
    }
}

} // namespace

IPTCPhotosTab::IPTCPhotosTab(
    CoreState &state, IPTCLibrary &library, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_library(library)
    , m_dismiss(std::move(dismiss))
    , m_editor(new IPTCEditor(library, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTopBar());
    column->addWidget(faintDivider(this));

    m_body = new QStackedWidget(this);
    auto *loading = new QWidget(m_body);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto *spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *reading = textLabel(QStringLiteral("Leyendo los datos…"), 13, loading);
    setSecondary(reading);
    loadingColumn->addWidget(reading, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_body->addWidget(loading);
    m_body->addWidget(makeForm());
    column->addWidget(m_body, 1);

    column->addWidget(faintDivider(this));
    column->addWidget(makeSaveBar());

    connect(m_editor, &IPTCEditor::photosChanged, this, [this] {
        showThumbnails();
        showHeader();
        showRows();
        showBar();
    });
    connect(m_editor, &IPTCEditor::loadingChanged, this, [this] {
        m_body->setCurrentIndex(m_editor->loading() ? 0 : 1);
        showBar();
    });
    for (const auto signal : { &IPTCEditor::valuesChanged, &IPTCEditor::mixedChanged,
             &IPTCEditor::dirtyChanged, &IPTCEditor::listModeChanged }) {
        connect(m_editor, signal, this, &IPTCPhotosTab::showRows);
    }
    connect(m_editor, &IPTCEditor::dirtyChanged, this, &IPTCPhotosTab::showBar);
    connect(&m_library, &IPTCLibrary::recentKeywordsChanged, this, &IPTCPhotosTab::showRows);
    connect(&m_library, &IPTCLibrary::codeListsChanged, this, &IPTCPhotosTab::showBar);
    connect(&m_state, &CoreState::progressChanged, this, &IPTCPhotosTab::showBar);
    connect(&m_state, &CoreState::visibleChanged, this, &IPTCPhotosTab::showBar);

    showHeader();
    showRows();
    showBar();
}

IPTCPhotosTab::~IPTCPhotosTab() = default;

void IPTCPhotosTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The photos are read once, when the tab first appears.
    if (m_started)
        return;
    m_started = true;
    m_editor->load(m_state.selectedPhotos());
}

// ---- Top bar ---------------------------------------------------------------------------------

QWidget *IPTCPhotosTab::makeTopBar()
{
    auto *bar = new QWidget(this);
    QHBoxLayout *row = barLayout(bar);
    m_thumbStack = new QWidget(bar);
    m_thumbStack->setFixedSize(0, IPTCThumb::side);
    row->addWidget(m_thumbStack);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = textLabel(QString(), 15, bar);
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    texts->addWidget(m_title);
    m_hint = textLabel(QString(), 11.5, bar);
    setSecondary(m_hint);
    texts->addWidget(m_hint);
    row->addLayout(texts);
    row->addStretch(1);

    m_templateMenu = new QMenu(bar);
    connect(m_templateMenu, &QMenu::aboutToShow, this, &IPTCPhotosTab::fillTemplateMenu);
    fillTemplateMenu();
    m_templateButton = menuButton(
        QStringLiteral("Plantillas"), QStringLiteral("doc.on.clipboard"), m_templateMenu, bar);
    row->addWidget(m_templateButton);

    m_variablesMenu = new QMenu(bar);
    for (const Variable &variable : variableList()) {
        const QString token = variable.token;
        m_variablesMenu->addAction(
            variableText(variable), this, [this, token] { copyVariable(token); });
    }
    m_variablesButton = menuButton(
        QStringLiteral("Variables"), QStringLiteral("curlybraces"), m_variablesMenu, bar);
    m_variablesButton->setToolTip(
        QStringLiteral("Se cambian por el dato de cada imagen al guardar"));
    row->addWidget(m_variablesButton);
    return bar;
}

QString IPTCPhotosTab::title() const
{
    return m_title->text();
}

QString IPTCPhotosTab::hint() const
{
    return m_hint->text();
}

void IPTCPhotosTab::showHeader()
{
    const IPTCEditor::PhotoList &photos = m_editor->photos();
    if (photos.size() >= 2)
        m_title->setText(QString::number(photos.size()) + QStringLiteral(" imágenes"));
    else if (photos.size() == 1)
        m_title->setText(photos.first()->name());
    else
        m_title->clear();
    m_hint->setText(photos.size() >= 2
            ? QStringLiteral("Solo se cambian los campos que toques (marcados con ●). El resto "
                             "conserva lo de cada imagen.")
            : QStringLiteral("JPG: dentro del archivo, sin tocar la imagen · RAW: en su .xmp"));
}

void IPTCPhotosTab::showThumbnails()
{
    layOutThumbnails(m_thumbStack, m_editor->photos());
}

int IPTCPhotosTab::thumbnailCount() const
{
    return int(m_thumbStack->findChildren<IPTCThumb *>(Qt::FindDirectChildrenOnly).size());
}

QList<QWidget *> IPTCPhotosTab::thumbnails() const
{
    QList<QWidget *> shown;
    for (int i = 0; i < thumbnailCount(); ++i) {
        shown.append(m_thumbStack->findChild<IPTCThumb *>(
            QStringLiteral("iptcThumb%1").arg(i), Qt::FindDirectChildrenOnly));
    }
    return shown;
}

void IPTCPhotosTab::fillTemplateMenu()
{
    m_templateMenu->clear();
    const QString heading = QStringLiteral("Aplicar plantilla");
    // A titled section where the style draws sections, else a line that cannot be chosen.
    if (style()->styleHint(QStyle::SH_Menu_SupportsSections, nullptr, m_templateMenu))
        m_templateMenu->addSection(heading);
    else
        m_templateMenu->addAction(heading)->setEnabled(false);
    // Until the photos are read, the read would overwrite what a template puts in the form.
    const bool reading = m_editor->loading();
    for (const IPTCTemplate &iptcTemplate : m_library.templates()) {
        const QUuid id = iptcTemplate.id;
        QAction *item
            = m_templateMenu->addAction(PlainText::menuText(iptcTemplate.name), this, [this, id] {
                  if (const std::optional<IPTCTemplate> chosen = m_library.templateWithID(id))
                      applyTemplate(*chosen);
              });
        item->setEnabled(!reading);
    }
    m_templateMenu->addSeparator();
    m_templateMenu->addAction(QStringLiteral("Guardar estos datos como plantilla nueva"), this,
        &IPTCPhotosTab::saveAsTemplate);
    m_templateMenu->addAction(
        QStringLiteral("Gestionar plantillas…"), this, &IPTCPhotosTab::manageTemplates);
}

const QList<IPTCPhotosTab::Variable> &IPTCPhotosTab::variableList()
{
    const QString raw = QString::fromLatin1(exampleRawName);
    static const QList<Variable> variables {
        { QStringLiteral("{fecha}"), QStringLiteral("Fecha de disparo · 04/10/2026") },
        { QStringLiteral("{fecha_larga}"), QStringLiteral("4 de octubre de 2026") },
        { QStringLiteral("{dia}"), QStringLiteral("Día · 04") },
        { QStringLiteral("{mes}"), QStringLiteral("Mes · 10") },
        { QStringLiteral("{mes_nombre}"), QStringLiteral("octubre") },
        { QStringLiteral("{año}"), QStringLiteral("Año · 2026") },
        { QStringLiteral("{hora}"), QStringLiteral("Hora · 19:42") },
        { QStringLiteral("{archivo}"),
            QStringLiteral("Nombre del archivo · ") + raw + QStringLiteral(".NEF") },
        { QStringLiteral("{nombre}"), QStringLiteral("Nombre sin extensión · ") + raw },
        { QStringLiteral("{camara}"), QStringLiteral("Cámara · NIKON Z 9") },
        { QStringLiteral("{objetivo}"), QStringLiteral("Objetivo") },
        { QStringLiteral("{focal}"), QStringLiteral("Distancia focal · 200 mm") },
        { QStringLiteral("{autor}"), QStringLiteral("El autor de esta imagen") },
        { QStringLiteral("{ciudad}"), QStringLiteral("La ciudad de esta imagen") },
        { QStringLiteral("{pais}"), QStringLiteral("El país de esta imagen") },
        { QStringLiteral("{evento}"), QStringLiteral("El evento de esta imagen") },
    };
    return variables;
}

QString IPTCPhotosTab::variableText(const Variable &variable)
{
    return variable.token + QStringLiteral("  ·  ") + variable.description;
}

void IPTCPhotosTab::applyTemplate(const IPTCTemplate &iptcTemplate)
{
    // The read under way replaces the values but not the touched marks: a template's fields
    // would stay touched over the photos' own values (empty where they disagree) and be saved so.
    if (m_editor->loading())
        return;
    m_editor->applyTemplate(iptcTemplate);
}

void IPTCPhotosTab::saveAsTemplate()
{
    QList<IPTCTemplate> templates = m_library.templates();
    IPTCTemplate made;
    made.id = QUuid::createUuid();
    made.name = QStringLiteral("Plantilla ") + QString::number(templates.size() + 1);
    made.data = m_editor->values();
    made.listMode = IPTCListMode::add;
    templates.append(made);
    m_library.setTemplates(templates);
    m_state.showToast(QStringLiteral("Plantilla guardada. Ponle nombre en la pestaña Plantillas"));
}

void IPTCPhotosTab::manageTemplates()
{
    if (m_state.iptc().iptcTab() == IPTCTab::templates)
        return;
    // The switch replaces this tab, so it waits until the menu that asked is done.
    CoreState *state = &m_state;
    QMetaObject::invokeMethod(
        state, [state] { state->iptc().setIptcTab(IPTCTab::templates); }, Qt::QueuedConnection);
}

void IPTCPhotosTab::copyVariable(const QString &token)
{
    QGuiApplication::clipboard()->setText(token);
    m_state.showToast(token + QStringLiteral(" copiada: pégala en el campo que quieras"));
}

// ---- The form --------------------------------------------------------------------------------

QWidget *IPTCPhotosTab::makeForm()
{
    const IPTCFormFrame frame = makeIPTCFormFrame(m_body);
    IPTCFormColumns *content = frame.content;
    int column = 0;
    for (const QList<IPTCCardPlan> &cards : iptcFormColumns()) {
        QStringList titles;
        for (const IPTCCardPlan &plan : cards) {
            const QString title = QString::fromUtf8(plan.title);
            auto *card = new IPTCCard(title, QString::fromUtf8(plan.icon), content);
            card->content()->setSpacing(10);
            for (const IPTCKey key : plan.keys) {
                if (IPTCKeys::isList(key))
                    addListRow(card, key);
                else
                    addFieldRow(card, key);
            }
            if (plan.keys.contains(IPTCKey::keywords)) {
                m_listModeRow = new QWidget(card);
                auto *choice = new QVBoxLayout(m_listModeRow);
                choice->setContentsMargins(0, 0, 0, 0);
                choice->setSpacing(4);
                auto *label = textLabel(
                    QStringLiteral("Las palabras clave y personas que pongas"), 12, m_listModeRow);
                setSecondary(label);
                choice->addWidget(label);
                m_listMode = new SegmentedPicker(IPTCListRow::listModeSegments(), m_listModeRow);
                connect(m_listMode, &SegmentedPicker::chosen, this,
                    [this](double value) { m_editor->setListMode(IPTCListMode(int(value))); });
                choice->addWidget(m_listMode);
                card->content()->addWidget(m_listModeRow);
            }
            if (plan.keys.contains(IPTCKey::copyright)) {
                m_copyrightButton = new QPushButton(QStringLiteral("© año autor"), card);
                SmallControl::apply(*m_copyrightButton);
                m_copyrightButton->setAutoDefault(false);
                m_copyrightButton->setToolTip(
                    QStringLiteral("Rellena «© {año} autor»: el año sale de la fecha de cada "
                                   "imagen"));
                connect(
                    m_copyrightButton, &QPushButton::clicked, this, &IPTCPhotosTab::fillCopyright);
                m_fieldRows.value(IPTCKey::copyright)->setExtra(m_copyrightButton);
            }
            m_cardKeys.insert(title, plan.keys);
            titles.append(title);
            content->addCard(card, column);
        }
        m_cardColumns.append(titles);
        ++column;
    }
    frame.scroll->setWidget(content);
    return frame.scroll;
}

IPTCFieldRow *IPTCPhotosTab::addFieldRow(QWidget *card, IPTCKey key)
{
    auto *row = new IPTCFieldRow(key, m_library, card);
    connect(row, &IPTCFieldRow::textEdited, this,
        [this, key](const QString &text) { m_editor->setText(key, text); });
    connect(row, &IPTCFieldRow::personsFound, this, &IPTCPhotosTab::appendPersons);
    static_cast<IPTCCard *>(card)->content()->addWidget(row);
    m_fieldRows.insert(key, row);
    return row;
}

IPTCListRow *IPTCPhotosTab::addListRow(QWidget *card, IPTCKey key)
{
    auto *row = new IPTCListRow(key, m_library, card);
    connect(row, &IPTCListRow::itemsEdited, this,
        [this, key](const QStringList &items) { m_editor->setList(key, items); });
    static_cast<IPTCCard *>(card)->content()->addWidget(row);
    m_listRows.insert(key, row);
    return row;
}

IPTCFieldRow *IPTCPhotosTab::fieldRow(IPTCKey key) const
{
    return m_fieldRows.value(key);
}

IPTCListRow *IPTCPhotosTab::listRow(IPTCKey key) const
{
    return m_listRows.value(key);
}

QList<QStringList> IPTCPhotosTab::cardColumns() const
{
    return m_cardColumns;
}

QList<IPTCKey> IPTCPhotosTab::cardKeys(const QString &cardTitle) const
{
    return m_cardKeys.value(cardTitle);
}

bool IPTCPhotosTab::isListModeShown() const
{
    return !m_listModeRow->isHidden();
}

bool IPTCPhotosTab::isShowingLoading() const
{
    return m_body->currentIndex() == 0;
}

void IPTCPhotosTab::showRows()
{
    const IPTCData &values = m_editor->values();
    const bool several = m_editor->photos().size() >= 2;
    const QSet<IPTCKey> &dirty = m_editor->dirty();
    const QSet<IPTCKey> &mixed = m_editor->mixed();
    for (auto it = m_fieldRows.cbegin(); it != m_fieldRows.cend(); ++it) {
        it.value()->setText(values.textValue(it.key()));
        it.value()->setMixed(mixed.contains(it.key()) && !dirty.contains(it.key()));
        it.value()->setDirty(several && dirty.contains(it.key()));
    }
    for (auto it = m_listRows.cbegin(); it != m_listRows.cend(); ++it) {
        it.value()->setItems(values.listValue(it.key()));
        it.value()->setMixed(mixed.contains(it.key()) && !dirty.contains(it.key()));
        it.value()->setDirty(several && dirty.contains(it.key()));
        it.value()->setSuggestions(
            it.key() == IPTCKey::keywords ? m_library.recentKeywords() : QStringList());
    }
    m_listModeRow->setHidden(!several);
    m_listMode->setValue(double(int(m_editor->listMode())));
}

void IPTCPhotosTab::appendPersons(const QStringList &names)
{
    if (names.isEmpty())
        return;
    m_editor->setList(IPTCKey::persons, m_editor->values().listValue(IPTCKey::persons) + names);
}

void IPTCPhotosTab::fillCopyright()
{
    QString author = m_editor->values().textValue(IPTCKey::creator);
    if (author.isEmpty())
        author = QStringLiteral("{autor}");
    m_editor->setText(IPTCKey::copyright, QStringLiteral("© {año} ") + author);
}

// ---- Save bar --------------------------------------------------------------------------------

QWidget *IPTCPhotosTab::makeSaveBar()
{
    auto *bar = new QWidget(this);
    QHBoxLayout *row = barLayout(bar);
    auto *symbol = new QLabel(bar);
    symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("number"), accentColor(), 16, devicePixelRatioF()));
    row->addWidget(symbol);
    m_codes = textLabel(QString(), 11.5, bar);
    setSecondary(m_codes);
    row->addWidget(m_codes);
    row->addStretch(1);

    // The keys come from the key table, which moves Ctrl+Alt+arrows (kept by desktops) off.
    const auto stepButton
        = [this, bar](const QString &text, const QString &icon, const char *keys, int step) {
              auto *button = new QPushButton(Symbol::icon(icon, Qt::white, 16), text, bar);
              button->setAutoDefault(false);
              const QKeySequence sequence = CullingKeys::menuSequence(QString::fromUtf8(keys));
              button->setToolTip(
                  text + QStringLiteral(" (") + CullingKeys::keyText(sequence) + QLatin1Char(')'));
              // A hidden step (several photos edited together) takes no key either.
              auto *shortcut = new QShortcut(sequence, this);
              connect(shortcut, &QShortcut::activated, button, [button] {
                  if (!button->isHidden() && button->isEnabled())
                      button->animateClick();
              });
              connect(button, &QPushButton::clicked, this, [this, step] { saveAndMove(step); });
              return button;
          };
    m_previous = stepButton(
        QStringLiteral("Guardar y anterior"), QStringLiteral("chevron.left"), "⌥⌘←", -1);
    row->addWidget(m_previous);
    m_next = stepButton(
        QStringLiteral("Guardar y siguiente"), QStringLiteral("chevron.right"), "⌥⌘→", 1);
    row->addWidget(m_next);

    m_cancel = new QPushButton(QStringLiteral("Cancelar"), bar);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &IPTCPhotosTab::cancel);
    row->addWidget(m_cancel);

    m_save = new QPushButton(QStringLiteral("Guardar"), bar);
    // Saving has Ctrl+Return; Return stays with the fields (a keyword's entry adds it).
    DialogButtons::prominent(*m_save);
    const QKeySequence saveKeys = CullingKeys::menuSequence(QStringLiteral("⌘↩"));
    m_save->setToolTip(CullingKeys::keyText(saveKeys));
    auto *saveShortcut = new QShortcut(saveKeys, this);
    connect(saveShortcut, &QShortcut::activated, m_save, [this] {
        if (m_save->isEnabled())
            m_save->click();
    });
    connect(m_save, &QPushButton::clicked, this, &IPTCPhotosTab::saveAndClose);
    row->addWidget(m_save);
    return bar;
}

QString IPTCPhotosTab::codesLine() const
{
    return m_codes->text();
}

bool IPTCPhotosTab::areStepsShown() const
{
    return !m_previous->isHidden() && !m_next->isHidden();
}

void IPTCPhotosTab::showBar()
{
    const qsizetype codes = m_library.codes().size();
    m_codes->setText(codes > 0
            ? QStringLiteral("Códigos activos: ") + QString::number(codes)
                + QStringLiteral(" · escribe #7 o \\7\\ y se cambia por el nombre")
            : QStringLiteral(
                "Sin códigos de personas: créalos en la pestaña «Códigos de personas»"));
    const qsizetype count = m_editor->photos().size();
    m_save->setText(count >= 2
            ? QStringLiteral("Guardar en ") + QString::number(count) + QStringLiteral(" imágenes")
            : QStringLiteral("Guardar"));
    // While a write runs (this tab's own included) another save would be refused: the
    // window would close or step on without writing the new edits.
    const bool busy = m_state.progress().has_value();
    m_save->setEnabled(!m_editor->loading() && !m_editor->dirty().isEmpty() && !busy);
    const bool steps = count <= 1 && m_state.visible().size() >= 2;
    m_previous->setVisible(steps);
    m_next->setVisible(steps);
    m_previous->setEnabled(!busy);
    m_next->setEnabled(!busy);
}

void IPTCPhotosTab::saveAndClose()
{
    if (m_state.progress())
        return;
    const QPointer<IPTCPhotosTab> self(this);
    m_editor->save(m_state, [self] {
        if (self)
            self->cancel();
    });
}

void IPTCPhotosTab::saveAndMove(int step)
{
    if (m_state.progress())
        return;
    const QPointer<IPTCPhotosTab> self(this);
    m_editor->save(m_state, [self, step] {
        if (self)
            self->advance(step);
    });
}

void IPTCPhotosTab::advance(int step)
{
    const qsizetype count = m_state.visible().size();
    if (count == 0)
        return;
    m_state.setSelection({});
    const int index = int(((m_state.currentIndex() + step) % count + count) % count);
    if (index != m_state.currentIndex())
        m_state.setCurrentIndex(index);
    if (const std::shared_ptr<Photo> photo = m_state.current())
        m_editor->load({ photo });
}

void IPTCPhotosTab::cancel()
{
    if (m_dismiss)
        m_dismiss();
}
