#include "geo/ui/GeoHeader.h"

#include "geo/GeoSheet.h"
#include "model/CoreState.h"
#include "platform/workspace/Workspace.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/HelpButton.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kBoxWidth = 380;

// A suggestion: its title and, when there is one, its subtitle; the whole row takes the click.
QPushButton *suggestionRow(const PlaceSuggestion &suggestion, bool first, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    const QColor highlight = withOpacity(accentColor(), 0.14);
    row->setStyleSheet(
        QStringLiteral("QPushButton { border: none; text-align: left; background: %1; }")
            .arg(first ? highlight.name(QColor::HexArgb) : QStringLiteral("transparent")));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 7, 12, 7);
    column->setSpacing(2);
    // Each text on one line, shortened with "…" when the list is too narrow for it.
    auto *title = new ElidedLabel(row);
    title->setText(suggestion.title);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    if (!suggestion.subtitle.isEmpty()) {
        auto *subtitle = new ElidedLabel(row);
        subtitle->setText(suggestion.subtitle);
        QFont small = subtitle->font();
        small.setPointSizeF(11);
        subtitle->setFont(small);
        QPalette palette = subtitle->palette();
        palette.setColor(QPalette::WindowText, secondaryTextColor());
        subtitle->setPalette(palette);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(subtitle);
    }
    row->setMinimumHeight(column->sizeHint().height());
    return row;
}

} // namespace

GeoHeader::GeoHeader(GeoSheet &sheet, CoreState &state, QWidget *overlayParent, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_state(state)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("headerSymbol"));
    // 22 points, beside the 17-point title.
    icon->setPixmap(Symbol::pixmap(
        QStringLiteral("map.fill"), accentColor(), SymbolDrawing::pixels(22), devicePixelRatioF()));
    row->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *title = new QLabel(QStringLiteral("Mapa"), this);
    QFont font = title->font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    titles->addWidget(title);
    // One line: a long folder name is shortened with "…" rather than pushing the search box aside.
    m_subtitle = new ElidedLabel(this);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    m_subtitle->setPalette(palette);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addSpacing(20);
    row->addStretch(1);
    row->addWidget(makeSearchBox());

    m_styles = new SegmentedPicker(SegmentedPicker::indexed({ QStringLiteral("Mapa"),
                                       QStringLiteral("Satélite"), QStringLiteral("Híbrido") }),
        this);
    m_styles->setFixedWidth(230);
    row->addWidget(m_styles);
    connect(m_styles, &SegmentedPicker::chosen, &m_sheet,
        [this](double index) { m_sheet.setMapStyleIndex(int(index)); });

    auto *frameAll
        = new QPushButton(Symbol::icon(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                              QColor(230, 230, 230), 16),
            QStringLiteral("Ver todas"), this);
    frameAll->setToolTip(QStringLiteral("Encuadrar todas las imágenes situadas"));
    connect(frameAll, &QPushButton::clicked, &m_sheet, [this] { m_sheet.frameAll(true); });
    row->addWidget(frameAll);
    row->addWidget(
        new HelpButton(QStringLiteral("mapa-gps"), QStringLiteral("Ayuda de esta ventana"), this));

    // The list lies over the side panel and the map.
    m_list = new QWidget(overlayParent);
    m_list->setObjectName(QStringLiteral("placeSuggestions"));
    m_list->setAttribute(Qt::WA_StyledBackground);
    m_list->setStyleSheet(
        QStringLiteral("#placeSuggestions { background: rgb(36,36,36);"
                       " border: 1px solid rgba(255,255,255,31); border-radius: 8px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(m_list);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 102));
    m_list->setGraphicsEffect(shadow);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(1, 1, 1, 1);
    m_rows->setSpacing(0);
    m_list->setFixedWidth(kBoxWidth);
    m_list->hide();
    m_box->installEventFilter(this);
    connect(
        m_sheet.completer, &PlaceCompleter::resultsChanged, this, &GeoHeader::rebuildSuggestions);
    connect(m_sheet.completer, &PlaceCompleter::unreachableChanged, this,
        [this] { m_unreachable->setVisible(m_sheet.completer->isUnreachable()); });
    refresh();
}

QWidget *GeoHeader::makeSearchBox()
{
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("placeSearchBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(
        QStringLiteral("#placeSearchBox { background: rgba(255,255,255,18);"
                       " border: 1px solid rgba(255,255,255,31); border-radius: 8px; }"));
    m_box->setFixedWidth(kBoxWidth);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    auto *glass = new QLabel(m_box);
    glass->setPixmap(Symbol::pixmap(QStringLiteral("magnifyingglass"), secondaryTextColor(), 15));
    row->addWidget(glass);
    m_field = new QLineEdit(m_box);
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("background: transparent;"));
    m_field->setPlaceholderText(QStringLiteral("Buscar un lugar, una dirección o coordenadas"));
    connect(m_field, &QLineEdit::textEdited, &m_sheet, &GeoSheet::searchTextChanged);
    connect(m_field, &QLineEdit::returnPressed, &m_sheet, &GeoSheet::submitSearch);
    row->addWidget(m_field, 1);
    // The suggestion service could not be reached: the field says so until it answers again.
    m_unreachable = new QLabel(QStringLiteral("Sin conexión"), m_box);
    m_unreachable->setObjectName(QStringLiteral("suggestionsUnreachable"));
    m_unreachable->setToolTip(
        QStringLiteral("No hay conexión con el servicio de sugerencias de lugares: "
                       "escribe el lugar entero y pulsa Intro para buscarlo."));
    QFont noteFont = m_unreachable->font();
    noteFont.setPixelSize(11);
    m_unreachable->setFont(noteFont);
    QPalette notePalette = m_unreachable->palette();
    notePalette.setColor(QPalette::WindowText, secondaryTextColor());
    m_unreachable->setPalette(notePalette);
    m_unreachable->hide();
    row->addWidget(m_unreachable);
    m_spinner = new BusySpinner(16, m_box);
    row->addWidget(m_spinner);
    m_clear = new QToolButton(m_box);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryTextColor(), 15));
    connect(m_clear, &QToolButton::clicked, &m_sheet, &GeoSheet::clearSearch);
    row->addWidget(m_clear);
    return m_box;
}

QString GeoHeader::countLine() const
{
    return m_subtitle->text();
}

QList<QWidget *> GeoHeader::suggestionRows() const
{
    QList<QWidget *> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(m_rows->itemAt(i)->widget()))
            rows.append(button);
    }
    return rows;
}

void GeoHeader::refresh()
{
    const GeoSheet::Derived &d = m_sheet.derived();
    const QString folder = m_state.folder() ? Workspace::displayName(*m_state.folder()) : QString();
    m_subtitle->setText(m_sheet.loading ? QStringLiteral("Leyendo los datos de las imágenes…")
                                        : QString::number(d.located.size()) + QStringLiteral(" de ")
                + QString::number(d.sheetPhotos.size()) + QStringLiteral(" imágenes situadas · ")
                + folder);
    const int style
        = m_sheet.mapStyleIndex >= 0 && m_sheet.mapStyleIndex <= 2 ? m_sheet.mapStyleIndex : 0;
    m_styles->setValue(style);
    if (m_field->text() != m_sheet.search)
        m_field->setText(m_sheet.search);
    m_spinner->setVisible(m_sheet.searching);
    m_clear->setVisible(!m_sheet.searching && !m_sheet.search.isEmpty());
}

void GeoHeader::rebuildSuggestions()
{
    // Later: the clicked row may be what emptied the list.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const QList<PlaceSuggestion> results = m_sheet.completer->results();
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (i > 0)
            m_rows->addWidget(faintDivider(m_list));
        QPushButton *row = suggestionRow(results[i], i == 0, m_list);
        const PlaceSuggestion suggestion = results[i];
        connect(row, &QPushButton::clicked, &m_sheet,
            [this, suggestion] { m_sheet.chooseSuggestion(suggestion); });
        m_rows->addWidget(row);
    }
    m_list->setVisible(!results.isEmpty());
    if (!results.isEmpty()) {
        m_list->adjustSize();
        placeList();
        m_list->raise();
    }
}

void GeoHeader::placeList()
{
    if (!m_list->parentWidget())
        return;
    m_list->move(m_box->mapTo(m_list->parentWidget(), QPoint(0, 38)));
}

bool GeoHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeList();
    return QWidget::eventFilter(watched, event);
}
