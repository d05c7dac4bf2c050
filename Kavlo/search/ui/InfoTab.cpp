#include "search/ui/InfoTab.h"

#include "model/Appearance.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "platform/colors/SystemColors.h"
#include "search/InfoLines.h"
#include "search/ui/AllDataSection.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/ValueText.h"
#include "zoom/ui/ExposureStrip.h"
#include "zoom/ui/HistogramView.h"
#include "zoom/ui/ZoomControl.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The titles' column: 104 wide, or as wide as the widest word of any title where the desktop's
// font is wider, so that a title wraps between its words and never cuts one. Measured once per
// font (the panel is rebuilt as the selection changes).
int titleColumnWidth(const QFont &font)
{
    // The cache is shared by the calls for all rows, and 0 marks that nothing is measured yet, as
    // a measured width is at least 104. No lock guards the pair, so calls belong on the GUI
    // thread.
    static QFont measured;
    static int width = 0;
    if (width == 0 || font != measured) {
        const QFontMetrics metrics(font);
        measured = font;
        width = 104;
        // The titles of all sections count, shown or not, so the column keeps its width from one
        // selection to the next. A widest word of 131 pixels gives 131, one of 90 leaves 104.
        for (const InfoSection &section : InfoSection::all()) {
            for (const InfoField &field : section.fields) {
                for (const QString &word : field.title.split(QLatin1Char(' ')))
                    width = std::max(width, metrics.horizontalAdvance(word));
            }
        }
    }
    return width;
}

QLabel *textLabel(const QString &text, double points, QWidget *parent, bool secondary = false,
    QFont::Weight weight = QFont::Normal, const ElidedLabel::Elider &elider = nullptr)
{
    QLabel *label = elider ? new ElidedLabel(parent, elider) : new QLabel(parent);
    label->setText(text);
    // Names and metadata may hold angle brackets; plain format shows them as they are instead of
    // reading them as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryTextColor());
        label->setPalette(palette);
    }
    return label;
}

QFrame *divider(QWidget *parent)
{
    QFrame *line = faintDivider(parent);
    line->setObjectName(QStringLiteral("infoDivider"));
    return line;
}

// The header's second line: the label's circle and name, then the stars.
QWidget *markLine(const Photo &photo, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const int label = int(photo.colorClass());
    // Colour class 0 stands for no label, and then neither circle nor name is added.
    if (label != 0) {
        auto *circle = new QLabel(line);
        QPixmap dot(10, 10);
        // A new pixmap has undefined content, so it is cleared to keep the corners around the
        // circle transparent.
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Appearance::shared().labelColor(label));
        painter.drawEllipse(0, 0, 10, 10);
        // The painter is closed before the label takes its copy, as a pixmap should not be shared
        // while it is being painted on.
        painter.end();
        circle->setPixmap(dot);
        layout->addWidget(circle);
        layout->addWidget(textLabel(Appearance::shared().labelName(label), 11, line, true));
    }
    if (photo.rating() >= 1) {
        // A rating of 3 gives a string of three stars. With no rating and no label, the line holds
        // only its stretch.
        QLabel *stars = textLabel(QString(photo.rating(), QChar(u'★')), 11, line);
        QPalette palette = stars->palette();
        palette.setColor(QPalette::WindowText, SystemColors::yellow());
        stars->setPalette(palette);
        layout->addWidget(stars);
    }
    layout->addStretch(1);
    return line;
}

} // namespace

InfoTab::InfoTab(CoreState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("infoTab"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, anything wider than the viewport would be cut off, hence the wrapped
    // titles and the elided name.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(14, 14, 14, 14);
    m_layout->setSpacing(16);

    auto *pictures = new QVBoxLayout();
    pictures->setSpacing(10);
    pictures->addWidget(new HistogramView(state, content));
    pictures->addWidget(new ExposureStrip(state, content));
    m_layout->addLayout(pictures);
    // The zoom control stands 10 points further down, and the divider 8 points clear of the
    // zoom control and of the description, beyond the common gap.
    m_layout->addSpacing(10);
    m_layout->addWidget(new ZoomControl(state.app(), content));
    m_layout->addSpacing(8);
    m_layout->addWidget(divider(content));
    m_layout->addSpacing(8);
    // This stretch has to stay the last item: refresh() inserts at count() - 1, just before it,
    // and the stretch keeps everything above pushed to the top.
    m_layout->addStretch(1);
    // refresh() finds the content through widget(), so this must come before the refresh() that
    // ends the constructor.
    setWidget(content);

    for (const auto signal : { &CoreState::modeChanged, &CoreState::selectionChanged,
             &CoreState::visibleChanged, &CoreState::currentIndexChanged }) {
        connect(&state, signal, this, &InfoTab::scheduleRefresh);
    }
    // A new recognition changes the people of the photos shown, and so their
    // "Personas reconocidas" line, while the same photos stay described.
    connect(&state.people(), &PeopleState::peopleVersionChanged, this, &InfoTab::scheduleRefresh);
    // So does a person renamed or removed in the library.
    connect(
        &PeopleLibrary::shared(), &PeopleLibrary::personsChanged, this, &InfoTab::scheduleRefresh);
    refresh();
}

// Joins a burst of signals into one refresh: the first sets the flag and queues a zero timer, the
// later ones return at once. If refresh() is called directly in between, it clears the flag and
// the queued timer finds nothing to do. The delay also keeps m_targetWatch from being deleted
// inside one of its own connections.
void InfoTab::scheduleRefresh()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_scheduled)
            refresh();
    });
}

// The connections use a throwaway object as their context, so deleting it cuts those to the
// previous targets in one go; otherwise photos no longer described would go on scheduling
// refreshes. The lambda captures no shared pointer, so watching a photo does not keep it alive.
void InfoTab::watchTargets(const QList<std::shared_ptr<Photo>> &targets)
{
    delete m_targetWatch;
    m_targetWatch = new QObject(this);
    for (const std::shared_ptr<Photo> &photo : targets) {
        for (const auto signal : { &Photo::nameChanged, &Photo::colorClassChanged,
                 &Photo::ratingChanged, &Photo::metaChanged, &Photo::timeOffsetChanged,
                 &Photo::sharpnessChanged, &Photo::faceSharpnessChanged, &Photo::eyeOpenChanged,
                 &Photo::burstIndexChanged, &Photo::burstCountChanged, &Photo::burstBestChanged,
                 &Photo::rotationChanged, &Photo::previewURLChanged }) {
            connect(photo.get(), signal, m_targetWatch, [this] { scheduleRefresh(); });
        }
    }
}

void InfoTab::refresh()
{
    // Cleared before the work starts, so that a change signalled during the rebuild queues another
    // refresh instead of being lost.
    m_scheduled = false;
    const QList<std::shared_ptr<Photo>> targets = m_state.infoTargets();
    watchTargets(targets);

    // Everything after the divider is made anew; "Todos los datos" keeps its state while one
    // photo is described.
    delete m_body;
    // The old body took its rows with it, and any context menu still open on one of them, as the
    // menus are children of their row.
    QWidget *content = widget();
    m_body = new QWidget(content);
    m_body->setObjectName(QStringLiteral("infoBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    m_layout->insertWidget(m_layout->count() - 1, m_body);

    if (targets.size() != 1) {
        delete m_allData;
        // Set to null because the test further down creates the section again only when there is
        // none.
        m_allData = nullptr;
    }
    // With no targets there are no photo signals either, so the next refresh comes from the state,
    // the people or a direct call.
    if (targets.isEmpty()) {
        QLabel *none = textLabel(QStringLiteral("Sin imágenes"), font().pointSizeF(), m_body, true);
        none->setObjectName(QStringLiteral("noImages"));
        body->addWidget(none);
        return;
    }

    auto *header = new QWidget(m_body);
    header->setObjectName(QStringLiteral("infoHeader"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    // There must be a first line for any number of photos, and a second one for several, where
    // lines.at(1) is read.
    const QStringList lines = InfoLines::header(targets);
    // A photo's name longer than the panel is shortened in its middle, so its number and
    // extension stay (and the panel keeps its width); selecting takes the whole name.
    QLabel *first = textLabel(lines.first(), 14, header, false, QFont::DemiBold,
        targets.size() == 1 ? ElidedLabel::Elider(ElidedText::inMiddle) : nullptr);
    if (targets.size() == 1) {
        first->setTextInteractionFlags(Qt::TextSelectableByMouse);
        headerLayout->addWidget(first);
        headerLayout->addWidget(markLine(*targets.first(), header));
    } else {
        headerLayout->addWidget(first);
        headerLayout->addWidget(textLabel(lines.at(1), 11, header, true));
    }
    body->addWidget(header);

    // This line stands above the sections and does not replace them, so values already known show
    // meanwhile. It is judged again at each refresh, which metaChanged of a target also brings
    // about.
    if (InfoLines::isReading(targets)) {
        auto *reading = new QWidget(m_body);
        reading->setObjectName(QStringLiteral("infoReading"));
        auto *row = new QHBoxLayout(reading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *spinner = new BusySpinner(12, reading);
        spinner->setColor(secondaryTextColor());
        row->addWidget(spinner);
        row->addWidget(textLabel(QStringLiteral("Leyendo metadatos…"), 11, reading, true));
        row->addStretch(1);
        body->addWidget(reading);
    }

    // A section without rows comes back as null and is left out, title included.
    for (int i = 0; i < InfoSection::all().size(); ++i) {
        if (QWidget *section = makeSection(i, targets))
            body->addWidget(section);
    }

    if (targets.size() != 1)
        return;
    const std::shared_ptr<Photo> photo = targets.first();
    if (const std::optional<QUrl> link = InfoLines::mapLink(*photo)) {
        auto *map = new QPushButton(QStringLiteral("Abrir en Mapas"), m_body);
        map->setObjectName(QStringLiteral("infoMap"));
        map->setIcon(
            Symbol::icon(QStringLiteral("map"), palette().color(QPalette::ButtonText), 14));
        map->setFlat(true);
        // The link is captured by value, so a later click depends neither on the optional nor on
        // the photo.
        connect(
            map, &QPushButton::clicked, this, [url = *link] { QDesktopServices::openUrl(url); });
        body->addWidget(map, 0, Qt::AlignLeft);
    }
    if (!m_allData) {
        // A child of the content and not of the body, so deleting the body at the next refresh
        // leaves it standing.
        m_allData = new AllDataSection(content);
        m_layout->insertWidget(m_layout->count() - 1, m_allData);
    }
    // After the body, whatever was made anew before it.
    m_layout->removeWidget(m_allData);
    // On a later refresh the section was at index 6 and the new body went in at 7. Taking the
    // section out moves the body to 6, and the section goes back in at 7, before the stretch.
    m_layout->insertWidget(m_layout->count() - 1, m_allData);
    // Set at each refresh, so the kept section follows both a change of photo and a new preview
    // path, whose signal is among those watched.
    m_allData->setPath(photo->previewURL());
}

QWidget *InfoTab::makeSection(int sectionIndex, const QList<std::shared_ptr<Photo>> &targets)
{
    const InfoSection &section = InfoSection::all().at(sectionIndex);
    const QList<InfoRow> rows = InfoLines::rows(section, targets);
    if (rows.isEmpty())
        return nullptr;
    // The box belongs to m_body from the start, so the new body must exist before this is called,
    // and the caller only has to add the box to a layout.
    auto *box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("infoSection"));
    box->setProperty("sectionId", section.id);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    QLabel *title = textLabel(section.id.toUpper(), 10, box, true, QFont::DemiBold);
    title->setContentsMargins(0, 0, 0, 2);
    layout->addWidget(title);
    for (const InfoRow &row : rows) {
        auto *line = new QWidget(box);
        line->setObjectName(QStringLiteral("infoLine"));
        line->setProperty("fieldTitle", row.field->title);
        auto *grid = new QHBoxLayout(line);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        QLabel *name = textLabel(row.field->title, 12, line, true);
        // Each row has a layout of its own, so it is this shared fixed width that lines the values
        // up under one another.
        name->setFixedWidth(titleColumnWidth(name->font()));
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *text = new ValueText(row.text, 12, line);
        text->setObjectName(QStringLiteral("infoValue"));
        grid->addWidget(name, 0, Qt::AlignTop);
        grid->addWidget(text, 1, Qt::AlignTop);
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        // The row list ends with this method, so the handler keeps only the pointer to the field,
        // which has to stay valid as long as the row's widget.
        const InfoField *field = row.field;
        connect(line, &QWidget::customContextMenuRequested, this,
            [this, line, field](const QPoint &point) {
                // Built from the values at the moment it opens.
                const QList<std::shared_ptr<Photo>> now = m_state.infoTargets();
                // Without a summary for the present targets there is nothing to copy or act on,
                // and no menu opens.
                const std::optional<FieldSummary> summary = field->summary(now);
                if (!summary)
                    return;
                const InfoRow current { field, summary->text, summary->uniform };
                auto *menu = new QMenu(line);
                // popup() returns at once, so the menu outlives this handler and has to delete
                // itself on closing.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                for (const InfoMenuItem &item : InfoLines::menu(current, now)) {
                    QAction *action = menu->addAction(PlainText::menuText(item.title));
                    // Both values are captured as copies, because the loop and the handler are
                    // over by the time an entry is chosen. Copying is done here with the text of
                    // the moment the menu opened; other actions go to InfoLines::perform().
                    connect(action, &QAction::triggered, this, [this, item, current] {
                        if (item.action == InfoMenuItem::Action::copy)
                            QGuiApplication::clipboard()->setText(current.text);
                        else
                            InfoLines::perform(m_state.app(), item);
                    });
                }
                menu->popup(line->mapToGlobal(point));
            });
        layout->addWidget(line);
    }
    return box;
}
