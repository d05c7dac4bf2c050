/*
 * Lets the user correct the clocks of the cameras behind one folder's photos, so that shots of the
 * same moment line up by date. The constructor builds three stacked pages and asks AppState for
 * the photos' metadata; when it arrives, showLoaded() fills m_sync and builds either the page for
 * fewer than two cameras or the one with the sections. From then on m_sync is the one working
 * copy: a control changes it and then refresh() rewrites the widgets from it, so handlers don't
 * update offsets on screen themselves. AppState's offsets stay untouched until apply(), which is
 * why cancelling needs no undo.
 */
#include "tether/ui/CameraSyncSheet.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/AppState.h"
#include "model/DateFormatter.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "settings/Palette.h"
#include "tether/ui/CameraTimeline.h"
#include "tether/ui/OffsetEditor.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusScreen.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The width of a photo card of the two-photo section, and how far it widens for a camera's name
// or the date where the desktop's fonts are wider.
constexpr int kPairCardWidth = 170;
// This limit binds the camera's name. A date that needs more room still widens the card beyond it,
// see fillPairCards().
constexpr int kPairCardMaxWidth = 260;

// `label` as plain text at a point size and weight, in the secondary colour when asked.
template<typename Label>
Label *styled(Label *label, qreal points, QFont::Weight weight, bool secondary)
{
    // QLabel's default format guesses, and would render text that looks like HTML as markup.
    // Camera names are data, so they have to show exactly as they are.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary)
        setTextColor(label, secondaryTextColor());
    // Returning the caller's own type lets a subclass such as CapsuleLabel or ElidedLabel be
    // created and styled in one expression.
    return label;
}

QLabel *textLabel(
    const QString &text, qreal points, QFont::Weight weight, bool secondary, QWidget *parent)
{
    return styled(new QLabel(text, parent), points, weight, secondary);
}

QLabel *wrappingLabel(const QString &text, qreal points, QWidget *parent)
{
    QLabel *label = textLabel(text, points, QFont::Normal, true, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *symbolLabel(const QString &name, const QColor &color, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixel ratio comes from the parent because the new label isn't on a screen yet. It is
    // read once, so the symbol keeps the resolution it was drawn at.
    label->setPixmap(Symbol::pixmap(name, color, px, parent->devicePixelRatioF()));
    return label;
}

// The title of a section: its symbol and its words at 15 pt semibold.
QWidget *sectionTitle(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *mark = symbolLabel(symbol, Qt::white, SymbolDrawing::pixels(15), row);
    mark->setObjectName(QStringLiteral("sectionSymbol"));
    layout->addWidget(mark);
    layout->addWidget(textLabel(title, 15, QFont::DemiBold, false, row));
    layout->addStretch(1);
    return row;
}

// A word on a capsule of `fill`, padded 6 points at its sides and 2 above and below, at its own
// height: its ends are as round as half that height.
class CapsuleLabel final : public QLabel
{
public:
    CapsuleLabel(const QString &text, const QColor &fill, QWidget *parent)
        : QLabel(text, parent)
        , m_fill(fill)
    {
        setContentsMargins(6, 2, 6, 2);
        // A fixed policy keeps layouts from stretching the label. The capsule is painted over the
        // whole rect, so a stretched label would show as a long bar around a short word.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel::paintEvent() opens its own, as a
            // widget can have one active painter at a time. The order matters too: the text has to
            // land on top of the fill.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fill);
            const QRectF capsule(rect());
            // A radius of half the height gives semicircular ends: a label 16 high gets a radius
            // of 8.
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

// A faint rounded card (white at 0.045, an inner border at 0.08) with its content inside.
QFrame *sectionCard(QWidget *parent, QVBoxLayout **content)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("syncCard"));
    // Alpha counts to 255 here: 0.045 × 255 is about 11 and 0.08 × 255 about 20. The selector
    // matches the object name, so the labels and rows inside don't take on the border and
    // background, and a card that is renamed loses its look.
    card->setStyleSheet(QStringLiteral("#syncCard { background: rgba(255, 255, 255, 11);"
                                       " border: 1px solid rgba(255, 255, 255, 20);"
                                       " border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    *content = layout;
    return card;
}

QString dateText(const Photo &photo)
{
    // A photo without metadata or without a date gives an empty string, which fillPairCards()
    // takes as the sign to leave the date line out. No offset from the window is added to the date
    // here.
    if (!photo.rawMeta() || !photo.rawMeta()->date)
        return {};
    return dateTimeFormatter().string(*photo.rawMeta()->date);
}

// The thumbnail of a photo as the memory cache holds it, turned by its rotation, fitted into a
// 150 × 100 dark rounded frame; only the frame when nothing is cached. No decode is started.
QPixmap cardThumbnail(const Photo &photo, qreal ratio)
{
    const QSize frame(150, 100);
    // The pixmap is allocated in device pixels but painted in logical ones: at a ratio of 2 it
    // holds 300 × 200 pixels while the code below still draws in 150 × 100.
    QPixmap pixmap(frame * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(frame)), 6, 6);
    // The clip stays on for the image as well, so a photo that fills the frame gets the same
    // rounded corners as the background.
    painter.setClipPath(clip);
    painter.fillPath(clip, QColor::fromRgbF(0, 0, 0, 0.3f));
    const QImage image = ImageBox::rotatedImage(
        ImagePipeline::shared().thumbCache().peek(ImagePipeline::thumbKey(photo)), photo);
    if (!image.isNull()) {
        // The whole photo is fitted and centred, not cropped. A 4000 × 6000 portrait becomes about
        // 66.7 × 100 and starts at x = 41.7, with the dark frame showing at both sides; a 6000 ×
        // 4000 landscape fills the frame exactly.
        const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(frame), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2),
            fitted);
        painter.drawImage(target, image);
    }
    return pixmap;
}

} // namespace

CameraSyncSheet::CameraSyncSheet(AppState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("cameraSyncSheet"));
    openAtSize(*this, defaultSize(), &dialog);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(faintDivider(this));
    m_middle = new QStackedWidget(this);
    // The three pages must be added in the order of the Page values, because page() and every
    // setCurrentIndex() call cast between the stack's index and Page.
    m_middle->addWidget(makeLoadingView());
    auto *empty = new QWidget(m_middle);
    m_emptyLayout = new QVBoxLayout(empty);
    m_emptyLayout->setContentsMargins(24, 24, 24, 24);
    m_emptyLayout->setSpacing(10);
    m_middle->addWidget(empty);
    auto *scroll = new QScrollArea(m_middle);
    // The contents follow the width of the view. With the horizontal scroll bar off, anything
    // wider than the window would otherwise be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *sections = new QWidget(scroll);
    m_sections = new QVBoxLayout(sections);
    m_sections->setContentsMargins(24, 24, 24, 24);
    m_sections->setSpacing(18);
    scroll->setWidget(sections);
    m_middle->addWidget(scroll);
    layout->addWidget(m_middle, 1);
    layout->addWidget(faintDivider(this));
    layout->addWidget(makeFooter());

    // Both signals lead to the same slot, which reads both numbers afresh, so it doesn't matter
    // which of them changes first.
    connect(&m_state, &AppState::metaDoneChanged, this, &CameraSyncSheet::showProgress);
    connect(&m_state, &AppState::metaTotalChanged, this, &CameraSyncSheet::showProgress);
    showProgress();
    // There are no rows, editors or timeline yet, so this call just settles whether the footer's
    // buttons are enabled. It needs makeFooter() to have run.
    refresh();
    // Comes last because its callback ends in showLoaded(), which uses the pages and the footer's
    // buttons made above.
    load();
}

CameraSyncSheet::~CameraSyncSheet() = default;

QSize CameraSyncSheet::defaultSize()
{
    return syncWindowSize(focusScreenAvailableSize());
}

CameraSyncSheet::Page CameraSyncSheet::page() const
{
    return Page(m_middle->currentIndex());
}

QWidget *CameraSyncSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    QLabel *mark = symbolLabel(QStringLiteral("clock.arrow.2.circlepath"), Palette::accent(),
        SymbolDrawing::pixels(22), header);
    mark->setObjectName(QStringLiteral("headerSymbol"));
    row->addWidget(mark);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(textLabel(
        QStringLiteral("Sincronizar la hora de las cámaras"), 19, QFont::DemiBold, false, header));
    titles->addWidget(textLabel(QStringLiteral("Para que el orden por fecha de disparo cuadre "
                                               "cuando se dispara con varias cámaras"),
        12.5, QFont::Normal, true, header));
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(new HelpButton(
        QStringLiteral("sincronizar-hora"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *CameraSyncSheet::makeLoadingView()
{
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->setSpacing(12);
    column->addStretch(1);
    auto *busy = new QProgressBar(view);
    // Minimum and maximum both at 0 turn the bar into a busy indicator without a percentage. The
    // actual count is in the text below it, written by showProgress().
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    column->addWidget(busy, 0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Leyendo la fecha y la cámara de cada imagen…"), 13,
                          QFont::Normal, true, view),
        0, Qt::AlignHCenter);
    m_progress = textLabel(QString(), 13, QFont::Normal, true, view);
    m_progress->setObjectName(QStringLiteral("syncProgress"));
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget *CameraSyncSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    // The buttons' titles at 13.5 points too: the footer's controls are large.
    QFont font = footer->font();
    font.setPointSizeF(13.5);
    footer->setFont(font);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    row->addWidget(wrappingLabel(QStringLiteral("No se modifica ningún archivo: el ajuste se "
                                                "guarda en la carpeta y Kavlo lo usa para "
                                                "ordenar, filtrar y renombrar por fecha."),
                       12, footer),
        1);
    m_clearAll = new QPushButton(QStringLiteral("Quitar todos los ajustes"), footer);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), footer);
    m_apply = new QPushButton(QStringLiteral("Aplicar"), footer);
    for (QPushButton *button : { m_clearAll, m_cancel, m_apply }) {
        // QDialog gives its push buttons autoDefault, which would let whichever has the focus take
        // Return.
        button->setAutoDefault(false);
        button->setMinimumHeight(32);
        row->addWidget(button);
    }
    // Called after the loop, so that the loop can't overwrite what this sets on the button.
    DialogButtons::takesReturn(*m_apply);
    // This empties the working copy and nothing else. The folder's stored offsets go when
    // "Aplicar" is pressed, and "Cancelar" still keeps them.
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        m_sync.clearAll();
        refresh();
    });
    connect(m_cancel, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &CameraSyncSheet::apply);
    return footer;
}

void CameraSyncSheet::load()
{
    m_middle->setCurrentIndex(int(Page::loading));
    // The photos' metadata is read off the main thread; the window fills when it is all there.
    const QPointer<CameraSyncSheet> guard(this);
    // The window may be closed before the reading ends. The guard is then null and the callback
    // does nothing, whereas a captured `this` would point to a destroyed widget.
    m_state.loadMetadata(m_state.photos(), false, [guard] {
        if (guard)
            guard->showLoaded();
    });
}

void CameraSyncSheet::showProgress()
{
    const int total = m_state.metaTotal();
    // Hidden while the total is 0, so that the window doesn't open on "0 de 0". With 12 of 240
    // photos read it says "12 de 240".
    m_progress->setVisible(total > 0);
    m_progress->setText(QStringLiteral("%1 de %2").arg(m_state.metaDone()).arg(total));
}

void CameraSyncSheet::showLoaded()
{
    // The builders below append to their layouts without clearing them, so a second pass would
    // show everything twice. Once m_sync is no longer loading, a late call ends here.
    if (!m_sync.loading)
        return;
    // Everything below depends on this: the number of cameras picks the page, and the pair decides
    // whether the two-photo section exists. The offsets passed in are the ones the folder already
    // has, so the window opens on the current state.
    m_sync.load(folderCameras(m_state), m_state.cameraOffsets(), m_state.selectedPhotos());
    if (m_sync.cams.size() < 2) {
        buildEmptyState();
        m_middle->setCurrentIndex(int(Page::empty));
    } else {
        buildSections();
        m_middle->setCurrentIndex(int(Page::cameras));
    }
    // The builders leave names, counts, offsets and dates blank; this call fills them in. It is
    // needed after either page is built.
    refresh();
}

void CameraSyncSheet::buildEmptyState()
{
    QWidget *parent = m_middle->widget(int(Page::empty));
    m_emptyLayout->addStretch(1);
    QLabel *mark = symbolLabel(
        QStringLiteral("camera"), secondaryTextColor(), SymbolDrawing::pixels(36), parent);
    mark->setObjectName(QStringLiteral("emptySymbol"));
    m_emptyLayout->addWidget(mark, 0, Qt::AlignHCenter);
    // This page serves two cases: no camera found at all, and a single one. The title tells them
    // apart, and the single camera also gets an editor further down.
    m_emptyTitle = textLabel(m_sync.cams.isEmpty()
            ? QStringLiteral("No hay datos de cámara en estas imágenes")
            : QStringLiteral("Todas las imágenes de esta carpeta son de la misma cámara"),
        15, QFont::Medium, false, parent);
    m_emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyLayout->addWidget(textLabel(QStringLiteral("Sincronizar sirve cuando hay imágenes de "
                                                      "dos o más cámaras en la misma carpeta."),
                                 13, QFont::Normal, true, parent),
        0, Qt::AlignHCenter);
    if (m_sync.cams.size() == 1) {
        QFrame *line = faintDivider(parent);
        line->setFixedWidth(300);
        m_emptyLayout->addSpacing(8);
        m_emptyLayout->addWidget(line, 0, Qt::AlignHCenter);
        m_emptyLayout->addSpacing(8);
        m_emptyLayout->addWidget(textLabel(QStringLiteral("Aun así puedes ajustar su hora (p. "
                                                          "ej. si estaba en otra zona horaria):"),
                                     13, QFont::Normal, true, parent),
            0, Qt::AlignHCenter);
        // The id is copied for the lambda, which lives as long as the editor and would outlast a
        // reference to this local.
        const QString key = m_sync.cams.first().id;
        m_singleEditor = new OffsetEditor(parent);
        connect(m_singleEditor, &OffsetEditor::secondsEdited, this,
            [this, key](double seconds) { setOffset(key, seconds); });
        m_emptyLayout->addWidget(m_singleEditor, 0, Qt::AlignHCenter);
    }
    m_emptyLayout->addStretch(1);
}

// The order of the calls is the order on screen. The loop at the end has to stay last, because
// findChildren() reaches just the buttons that exist by then, including those nested inside the
// rows.
void CameraSyncSheet::buildSections()
{
    // A layout's parentWidget() is the widget it is installed on, here the contents of the scroll
    // area. The section builders find their parent in the same way.
    QWidget *parent = m_sections->parentWidget();
    // Without exactly two photos to compare the section isn't built. m_pairCards then stays empty,
    // and fillPairCards() returns at once on each refresh.
    if (m_sync.pair.size() == 2) {
        m_pairSection = makePairSection();
        m_sections->addWidget(m_pairSection);
    }
    m_sections->addWidget(makeCameraList());
    m_sections->addWidget(makeTimelineSection());
    m_sections->addStretch(1);
    // In a dialog every push button would take Return when focused: only "Aplicar" does.
    for (QPushButton *button : parent->findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

QWidget *CameraSyncSheet::makePairSection()
{
    QWidget *parent = m_sections->parentWidget();
    QVBoxLayout *column = nullptr;
    QFrame *card = sectionCard(parent, &column);
    card->setObjectName(QStringLiteral("syncCard"));
    column->addWidget(sectionTitle(QStringLiteral("Con las 2 imágenes seleccionadas"),
        QStringLiteral("photo.on.rectangle"), card));
    column->addWidget(wrappingLabel(QStringLiteral("Si las dos imágenes son del mismo instante "
                                                   "(el beso, el corte de la tarta…), Kavlo "
                                                   "calcula el desfase exacto."),
        12.5, card));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    // Just two empty holders are made here, with the equals sign between them. Their contents
    // depend on which photo is the reference, so fillPairCards() puts them in and replaces them at
    // each refresh.
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            // As tall as an 18-point line.
            QLabel *equal = symbolLabel(
                QStringLiteral("equal"), secondaryTextColor(), SymbolDrawing::pixels(18), card);
            equal->setObjectName(QStringLiteral("pairEqual"));
            row->addWidget(equal);
        }
        auto *holder = new QWidget(card);
        holder->setFixedWidth(kPairCardWidth);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        m_pairCards.append(holder);
        row->addWidget(holder);
    }
    row->addStretch(1);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    m_syncPair = new QPushButton(Symbol::icon(QStringLiteral("checkmark"), Qt::white, 16),
        QStringLiteral("Son del mismo momento"), card);
    m_syncPair->setMinimumHeight(34);
    DialogButtons::prominent(*m_syncPair);
    m_swap = new QPushButton(QStringLiteral("Cambiar cuál es la referencia"), card);
    m_swap->setFlat(true);
    // The two buttons together, 8 apart, centred on the height of the photo cards.
    buttons->addStretch(1);
    buttons->addWidget(m_syncPair, 0, Qt::AlignRight);
    buttons->addWidget(m_swap, 0, Qt::AlignRight);
    buttons->addStretch(1);
    row->addLayout(buttons);
    column->addLayout(row);
    // Why "Son del mismo momento" set nothing; hidden until then.
    m_pairMessage = textLabel(QString(), 12.5, QFont::Normal, false, card);
    m_pairMessage->setObjectName(QStringLiteral("pairMessage"));
    m_pairMessage->setWordWrap(true);
    setTextColor(m_pairMessage, SystemColors::orange());
    m_pairMessage->hide();
    column->addWidget(m_pairMessage);
    connect(m_syncPair, &QPushButton::clicked, this, [this] {
        if (m_sync.pair.size() != 2)
            return;
        // The side is an index into the pair, 0 or 1, so 1 - side is the other photo: with the
        // reference at 1, the one to adjust is at 0.
        const int side = m_sync.referenceSide();
        const Photo &reference = *m_sync.pair.at(side);
        const Photo &other = *m_sync.pair.at(1 - side);
        const std::optional<QString> refusal
            = m_sync.syncPair(reference, photoCameraKey(reference), other, photoCameraKey(other));
        // An empty optional means the pair was accepted. The text is then cleared and the line
        // hidden, which also removes the message of an earlier failed try.
        m_pairMessage->setText(refusal.value_or(QString()));
        m_pairMessage->setVisible(refusal.has_value());
        refresh();
    });
    connect(m_swap, &QPushButton::clicked, this, [this] {
        m_sync.swapReference();
        // An earlier refusal was about the previous roles of the two photos, so it is taken away
        // when they change places.
        m_pairMessage->hide();
        refresh();
    });
    return card;
}

void CameraSyncSheet::fillPairCards()
{
    if (m_pairCards.size() != 2 || m_sync.pair.size() != 2)
        return;
    const int side = m_sync.referenceSide();
    // The reference goes first whatever its place in the pair, to match the captions below.
    // Swapping the roles therefore makes the photos trade cards.
    const std::shared_ptr<Photo> photos[] = { m_sync.pair.at(side), m_sync.pair.at(1 - side) };
    const QString captions[] = { QStringLiteral("Referencia"), QStringLiteral("Se ajusta") };
    for (int i = 0; i < 2; ++i) {
        QWidget *holder = m_pairCards.at(i);
        // The old labels are deleted at once rather than later, so they are out of the layout
        // before the new ones go in. findChildren() returns its own list, which the deletions
        // don't disturb. Direct children are enough, since each takes its own children along. The
        // cards hold nothing but labels, so no click handler is running inside a widget deleted
        // here.
        for (QWidget *old : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete old;
        // The cast relies on makePairSection() giving each holder a QVBoxLayout. Another kind of
        // layout there would make this undefined behaviour.
        auto *layout = static_cast<QVBoxLayout *>(holder->layout());
        layout->setSpacing(6);
        const Photo &photo = *photos[i];
        auto *thumb = new QLabel(holder);
        thumb->setObjectName(QStringLiteral("pairThumbnail"));
        thumb->setFixedSize(150, 100);
        thumb->setPixmap(cardThumbnail(photo, devicePixelRatioF()));
        layout->addWidget(thumb);
        QLabel *caption = textLabel(captions[i], 11, QFont::Bold, true, holder);
        QFont font = caption->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.6));
        caption->setFont(font);
        layout->addWidget(caption);
        // The lookup gives null when no listed camera has this photo's key, and the card then
        // falls back to a generic name.
        const CameraInfo *camera = m_sync.camera(photoCameraKey(photo));
        const QString name = camera ? m_sync.cameraLabel(*camera) : QStringLiteral("Cámara");
        QLabel *nameLabel = textLabel(name, 12.5, QFont::Medium, false, holder);
        layout->addWidget(nameLabel);
        // The whole date shows, seconds included: the two instants are compared by it. The card
        // widens for it and for the camera's name, up to its widest.
        int width = std::clamp(nameLabel->sizeHint().width(), kPairCardWidth, kPairCardMaxWidth);
        const QString date = dateText(photo);
        if (!date.isEmpty()) {
            QLabel *dateLabel = textLabel(date, 12, QFont::Normal, true, holder);
            dateLabel->setObjectName(QStringLiteral("pairDate"));
            QFont mono = dateLabel->font();
            // Just the family changes, to fixed-width digits, so the two dates can be compared
            // figure by figure. Size and weight stay as textLabel() set them.
            mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
            dateLabel->setFont(mono);
            layout->addWidget(dateLabel);
            // The date is not held to the maximum. A name needing 400 is clamped to 260, but if
            // the date needs 280 the card becomes 280 wide and the seconds stay visible.
            width = std::max(width, dateLabel->sizeHint().width());
        }
        // Set after the date has been measured, because the name is shortened to this final width
        // and not to its own clamped one.
        holder->setFixedWidth(width);
        // The camera's name keeps to one line, shortened with "…" when longer than the card.
        const QString shown = nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, width);
        // The tooltip with the full name is added just when something was cut off; otherwise it
        // would repeat the line.
        if (shown != name) {
            nameLabel->setText(shown);
            nameLabel->setToolTip(PlainText::toolTip(name));
        }
    }
}

QWidget *CameraSyncSheet::makeCameraList()
{
    QWidget *parent = m_sections->parentWidget();
    QVBoxLayout *column = nullptr;
    QFrame *card = sectionCard(parent, &column);
    column->addWidget(
        sectionTitle(QStringLiteral("Cámaras de esta carpeta"), QStringLiteral("camera"), card));
    for (qsizetype i = 0; i < m_sync.cams.size(); ++i) {
        // The handlers below hold this copy of the id instead of a Row or an index, so they don't
        // depend on where m_rows keeps its elements.
        const QString key = m_sync.cams.at(i).id;
        Row row;
        row.key = key;
        auto *line = new QWidget(card);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(16);
        auto *dot = new QLabel(line);
        dot->setFixedSize(12, 12);
        // The colour goes by the camera's position in m_sync.cams, not by its id. The radius of 6
        // is half the side of 12, which makes the square a circle.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;")
                               .arg(CameraSyncState::color(i).name()));
        layout->addWidget(dot);

        auto *summary = new QWidget(line);
        summary->setMinimumWidth(280);
        auto *summaryLayout = new QVBoxLayout(summary);
        summaryLayout->setContentsMargins(0, 0, 0, 0);
        summaryLayout->setSpacing(3);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        // A long camera name and the date range shorten with "…" in a narrow window.
        row.label = styled(new ElidedLabel(summary), 14, QFont::DemiBold, false);
        nameRow->addWidget(row.label);
        // A copy of the accent colour at a quarter of its opacity, so the white text of the badge
        // stays readable on it.
        QColor wash = Palette::accent();
        wash.setAlphaF(0.25f);
        row.badge = styled(
            new CapsuleLabel(QStringLiteral("REFERENCIA"), wash, summary), 9, QFont::Bold, false);
        QFont badgeFont = row.badge->font();
        badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.6));
        row.badge->setFont(badgeFont);
        // Every row has the badge, and refresh() shows it on the reference alone. Changing the
        // reference then needs no widgets made or removed.
        nameRow->addWidget(row.badge, 0, Qt::AlignVCenter);
        nameRow->addStretch(1);
        summaryLayout->addLayout(nameRow);
        row.summary = styled(new ElidedLabel(summary), 12, QFont::Normal, true);
        summaryLayout->addWidget(row.summary);
        layout->addWidget(summary);
        layout->addStretch(1);
        layout->addSpacing(8);

        auto *controls = new QVBoxLayout;
        controls->setSpacing(6);
        row.editor = new OffsetEditor(line);
        controls->addWidget(row.editor, 0, Qt::AlignRight);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        // U+2212 is the real minus sign, drawn to match the plus of the next button; a hyphen
        // would look shorter.
        row.minusHour = new QPushButton(QString(QChar(0x2212)) + QStringLiteral("1 h"), line);
        row.plusHour = new QPushButton(QStringLiteral("+1 h"), line);
        row.clear = new QPushButton(QStringLiteral("Sin ajuste"), line);
        // Left without a title because refresh() writes it, according to whether this camera is
        // the reference.
        row.reference = new QPushButton(line);
        for (QPushButton *button : { row.minusHour, row.plusHour, row.clear, row.reference }) {
            SmallControl::apply(*button);
            buttons->addWidget(button);
        }
        controls->addLayout(buttons);
        layout->addLayout(controls);
        column->addWidget(line);
        // Dividers go between rows and not after the last: three cameras get two.
        if (i + 1 < m_sync.cams.size())
            column->addWidget(faintDivider(card));

        connect(row.editor, &OffsetEditor::secondsEdited, this,
            [this, key](double seconds) { setOffset(key, seconds); });
        connect(row.minusHour, &QPushButton::clicked, this, [this, key] {
            m_sync.shiftHours(key, -1);
            refresh();
        });
        connect(row.plusHour, &QPushButton::clicked, this, [this, key] {
            m_sync.shiftHours(key, 1);
            refresh();
        });
        // Removing the adjustment is setting it to 0, by the same route as a value typed in the
        // editor.
        connect(row.clear, &QPushButton::clicked, this, [this, key] { setOffset(key, 0); });
        connect(row.reference, &QPushButton::clicked, this, [this, key] {
            // No offset is changed here. The reference is a role, and moving it leaves the
            // adjustments already made as they were.
            m_sync.reference = key;
            refresh();
        });
        m_rows.append(row);
    }
    column->addWidget(wrappingLabel(QStringLiteral("Ajusta la hora de cada cámara (por ejemplo "
                                                   "+1 h si una no cambió al horario de verano). "
                                                   "La cámara de referencia normalmente se deja "
                                                   "sin ajuste."),
        12, card));
    return card;
}

QWidget *CameraSyncSheet::makeTimelineSection()
{
    QWidget *parent = m_sections->parentWidget();
    QVBoxLayout *column = nullptr;
    QFrame *card = sectionCard(parent, &column);
    column->addWidget(sectionTitle(QStringLiteral("Línea de tiempo (con los ajustes)"),
        QStringLiteral("chart.bar.xaxis"), card));
    column->addWidget(wrappingLabel(QStringLiteral("Cada punto es una imagen. Con las cámaras bien "
                                                   "sincronizadas, los momentos fuertes coinciden "
                                                   "en vertical."),
        12, card));
    // This text and m_timelineBody stand in for each other: refresh() shows one and hides the
    // other, depending on whether there is a date to draw.
    m_noDates = textLabel(QStringLiteral("Sin fechas de disparo"), 13, QFont::Normal, true, card);
    column->addWidget(m_noDates);
    m_timelineBody = new QWidget(card);
    auto *body = new QVBoxLayout(m_timelineBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    m_timeline = new CameraTimeline(m_timelineBody);
    body->addWidget(m_timeline);
    auto *labels = new QHBoxLayout;
    m_firstDate = textLabel(QString(), 11, QFont::Normal, true, m_timelineBody);
    m_lastDate = textLabel(QString(), 11, QFont::Normal, true, m_timelineBody);
    m_firstDate->setObjectName(QStringLiteral("timelineFirstDate"));
    m_lastDate->setObjectName(QStringLiteral("timelineLastDate"));
    for (QLabel *label : { m_firstDate, m_lastDate }) {
        QFont mono = label->font();
        mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
        label->setFont(mono);
    }
    labels->addWidget(m_firstDate);
    labels->addStretch(1);
    labels->addWidget(m_lastDate);
    body->addLayout(labels);
    column->addWidget(m_timelineBody);
    return card;
}

// The editors and "Sin ajuste" come through here. The value goes into m_sync first, since
// refresh() reads it back from there to update the editor, the timeline and the footer.
void CameraSyncSheet::setOffset(const QString &key, double seconds)
{
    m_sync.setOffset(key, seconds);
    refresh();
}

void CameraSyncSheet::refresh()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        const CameraInfo *camera = m_sync.camera(row.key);
        // A row whose camera can't be found keeps what it showed, instead of dereferencing null.
        if (!camera)
            continue;
        const double offset = m_sync.offset(row.key);
        const bool isReference = m_sync.reference == row.key;
        row.label->setText(m_sync.cameraLabel(*camera));
        row.badge->setVisible(isReference);
        // The noun agrees with the number: "1 imagen · " but "2 imágenes · ", followed by the
        // range of dates.
        const qsizetype photos = camera->photos.size();
        row.summary->setText(QString::number(photos)
            + (photos == 1 ? QStringLiteral(" imagen · ") : QStringLiteral(" imágenes · "))
            + m_sync.dateRangeText(*camera));
        row.editor->setSeconds(offset);
        row.clear->setEnabled(offset != 0);
        row.reference->setText(isReference ? QStringLiteral("Es la referencia")
                                           : QStringLiteral("Usar como referencia"));
        // The current reference can't be switched off here, just replaced by pressing the button
        // of another camera.
        row.reference->setEnabled(!isReference);
    }
    if (m_singleEditor && !m_sync.cams.isEmpty())
        m_singleEditor->setSeconds(m_sync.offset(m_sync.cams.first().id));
    fillPairCards();
    if (m_timeline) {
        // The cameras and offsets go in before earliest() and latest() are asked, so the labels
        // below don't describe the state before the edit.
        m_timeline->setCameras(m_sync.cams, m_sync.offsets);
        // An invalid earliest date means there is nothing to draw. Both date labels are then left
        // alone, as the body that holds them is hidden.
        const bool dated = m_timeline->earliest().isValid();
        m_noDates->setVisible(!dated);
        m_timelineBody->setVisible(dated);
        if (dated) {
            m_firstDate->setText(dateTimeFormatter().string(m_timeline->earliest()));
            m_lastDate->setText(dateTimeFormatter().string(m_timeline->latest()));
        }
    }
    m_clearAll->setEnabled(m_sync.canClearAll());
    // The comparison is with the offsets AppState holds now, so "Aplicar" follows real differences
    // and not whether something was clicked.
    m_apply->setEnabled(m_sync.hasChanges(m_state.cameraOffsets()));
}

void CameraSyncSheet::apply()
{
    // Repeats the button's own condition for a call that comes when nothing differs. The window
    // then stays open and nothing is written.
    if (!m_sync.hasChanges(m_state.cameraOffsets()))
        return;
    applyCameraOffsets(m_state, m_sync.offsets);
    // Accepting comes after the offsets are stored and is the last step, because it closes the
    // dialog that owns this widget.
    m_dialog.accept();
}
