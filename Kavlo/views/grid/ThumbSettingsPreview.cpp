#include "views/grid/ThumbSettingsPreview.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/grid/GridThumbnails.h"
#include "views/grid/ThumbBadges.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QImage cachedThumbnail(const Photo &photo)
{
    return ImageBox::rotatedImage(
        ImagePipeline::shared().thumbCache().peek(ImagePipeline::thumbKey(photo)), photo);
}

// Draws `image` over `area`, filling it and cut at its edges.
void drawFilled(QPainter &painter, const QRectF &area, const QImage &image)
{
    const QSizeF filled = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(area.center() - QPointF(filled.width(), filled.height()) / 2, filled), image);
    painter.restore();
}

// The sample thumbnail. With a photo it is the grid's own cell for that photo, neither current
// nor selected, with its picture asked for the way the grid asks for it, so that it shows what
// the grid shows; without one, a mock cell made of the fields' sample texts.
class SampleThumb final : public QWidget
{
public:
    SampleThumb(CoreState &state, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
        , m_thumbnails(new GridThumbnails(ImagePipeline::shared(), this))
    {
        setObjectName(QStringLiteral("SampleThumb"));
        connect(m_thumbnails, &GridThumbnails::pictureChanged, this, [this](const QUuid &id) {
            if (m_photo && m_photo->id() == id)
                update();
        });
    }

    void refresh()
    {
        m_values = ThumbSettings::Values::read(m_state.preferences());
        watch(ThumbSettings::samplePhoto(m_state));
        m_size = ThumbSettingsPreview::sampleSize(m_state.cellSize());
        m_lines.clear();
        if (m_photo) {
            m_lines = ThumbCell::captionTexts(ThumbCell::infoLines(m_values), *m_photo);
            m_thumbnails->follow({ m_photo }, { m_photo->id() });
            setFixedSize(int(std::ceil(m_size + 8)),
                int(std::ceil(ThumbCell::height(m_size, int(m_lines.size()), m_values.infoFont))));
        } else {
            m_thumbnails->follow({}, {});
            for (const ThumbField field : m_values.shownLines())
                m_lines.append(ThumbFields::sample(field));
            setFixedSize(int(std::ceil(m_size + 8)), int(std::ceil(mockHeight())));
        }
        update();
    }

    const QStringList &lines() const { return m_lines; }
    bool showsName() const { return m_values.showsName(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_photo)
            paintCell(painter, *m_photo);
        else
            paintMock(painter);
    }

private:
    // Follows the photo's own changes (name, marks, data, file, turn) as the grid does.
    void watch(const std::shared_ptr<Photo> &photo)
    {
        if (photo == m_photo)
            return;
        m_photo = photo;
        m_watch = std::make_unique<QObject>();
        if (!photo)
            return;
        ThumbCell::followCaptions(*photo, m_watch.get(), [this] { refresh(); });
        for (auto changed : { &Photo::previewURLChanged, &Photo::rotationChanged })
            connect(photo.get(), changed, m_watch.get(), [this] { refresh(); });
    }

    void paintCell(QPainter &painter, const Photo &photo)
    {
        const QImage picture = m_thumbnails->picture(photo);
        const ThumbCell::Geometry g = ThumbCell::geometry(m_size, int(m_lines.size()),
            m_values.infoFont, ThumbCell::aspect(picture.size(), photo));
        QPixmap scaled;
        if (!picture.isNull()) {
            const qreal ratio = devicePixelRatioF();
            const QSize pixels(std::max(1, int(std::lround(g.pictureWidth * ratio))),
                std::max(1, int(std::lround(g.pictureHeight * ratio))));
            scaled = m_thumbnails->scaled(photo, picture, pixels, ratio);
        }
        ThumbCell::Look look;
        look.browseMode = m_state.browseMode();
        look.sent = ThumbBadges::isSent(photo);
        look.spinnerAngle = -1;
        look.unreadable = m_thumbnails->hasFailed(photo);
        ThumbCell::paint(painter, QPointF(0, 0), g, photo, scaled, m_lines, m_values, look);
    }

    void paintMock(QPainter &painter)
    {
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_values.boxes) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThumbCell::tileFill());
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const double w = m_size - 8;
        double y = 8;
        const QRectF image(8, y, w, w / 1.5);
        QLinearGradient gradient(image.topLeft(), image.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.85f, 0.45f, 0.15f));
        gradient.setColorAt(1, QColor::fromRgbF(0.2f, 0.25f, 0.4f));
        painter.fillRect(image, gradient);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
        painter.setFont(Symbol::font(SymbolDrawing::pixels(28)));
        painter.drawText(image, Qt::AlignCenter, Symbol::glyph(QStringLiteral("photo")));
        y = image.bottom() + 3;
        const QFont lineFont = ThumbCell::font(font(), m_values.infoFont, QFont::Normal);
        const QFontMetricsF metrics(lineFont);
        painter.setFont(lineFont);
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            painter.setPen(QColor::fromRgbF(1, 1, 1, i == 0 && m_values.firstBright ? 0.8f : 0.5f));
            ThumbCell::drawCaption(
                painter, QRectF(8, y, w, metrics.height()), m_lines.at(i), lineFont);
            y += metrics.height() + 3;
        }
        y += 1;
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColors::green());
        painter.drawRoundedRect(QRectF(8, y, w - 4, 6), 3, 3);
        y += 6;
        if (m_values.showsName()) {
            y += 3;
            const QFont nameFont = ThumbCell::font(font(), 10, QFont::Normal);
            const QFontMetricsF nameMetrics(nameFont);
            painter.setFont(nameFont);
            const QString stars(4, QChar(0x2605));
            const double starsWidth = nameMetrics.horizontalAdvance(stars);
            painter.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
            painter.drawText(QRectF(8, y, w - starsWidth - 4, nameMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("_DSC2304.NEF"));
            painter.setPen(ThumbCell::starColor());
            painter.drawText(QRectF(8 + w - starsWidth, y, starsWidth, nameMetrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, stars);
        }
    }

    double mockHeight() const
    {
        const double w = m_size - 8;
        const QFontMetricsF metrics(ThumbCell::font(font(), m_values.infoFont, QFont::Normal));
        double height = 8 + w / 1.5 + 3 + m_lines.size() * (metrics.height() + 3) + 1 + 6;
        if (m_values.showsName())
            height += 3 + QFontMetricsF(ThumbCell::font(font(), 10, QFont::Normal)).height();
        return height + 8;
    }

    CoreState &m_state;
    GridThumbnails *m_thumbnails;
    std::shared_ptr<Photo> m_photo;
    std::unique_ptr<QObject> m_watch;
    ThumbSettings::Values m_values;
    double m_size = 170;
    QStringList m_lines;
};

// Six thumbnails side by side at scale, showing the spacing.
class SpacingSketch final : public QWidget
{
public:
    explicit SpacingSketch(CoreState &state, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
        , m_motion(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("SpacingPreview"));
        // A new spacing eases into place from the one drawn; the other settings show at once.
        m_motion->setDuration(150);
        m_motion->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shownSpacing = value.toDouble();
            layOut();
        });
    }

    void refresh()
    {
        const ThumbSettings::Values values = ThumbSettings::Values::read(m_state.preferences());
        m_lines = int(values.shownLines().size());
        m_showName = values.showsName();
        m_boxes = values.boxes;
        m_images.clear();
        const CoreState::PhotoList &visible = m_state.visible();
        for (qsizetype i = 0; i < std::min<qsizetype>(6, visible.size()); ++i)
            m_images.append(cachedThumbnail(*visible.at(i)));
        if (!m_spacing) {
            m_shownSpacing = values.spacing;
        } else if (*m_spacing != values.spacing) {
            m_motion->stop();
            m_motion->setStartValue(m_shownSpacing);
            m_motion->setEndValue(values.spacing);
            m_motion->start();
        }
        m_spacing = values.spacing;
        layOut();
    }

    const QList<QImage> &images() const { return m_images; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF block(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
        painter.drawRoundedRect(block, 8, 8);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

        const auto &g = m_geometry;
        const double s = g.scale;
        // The rows are centred in the block's width.
        const double rowWidth = 3 * g.cellWidth + 2 * g.gap;
        const double left = (block.width() - rowWidth) / 2;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                const int i = row * 3 + column;
                const QRectF cell(left + column * (g.cellWidth + g.gap),
                    g.margin * s + row * (g.cellHeight + g.gap), g.cellWidth, g.cellHeight);
                if (m_boxes) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(ThumbCell::tileFill());
                    painter.drawRoundedRect(cell, 6 * s, 6 * s);
                }
                const QRectF image(
                    cell.left() + 4 * s, cell.top() + 4 * s, g.imageWidth, g.imageHeight);
                if (i < m_images.size() && !m_images.at(i).isNull()) {
                    drawFilled(painter, image, m_images.at(i));
                } else {
                    const QPair<QColor, QColor> colours = ThumbSettingsPreview::paletteEntry(i);
                    QLinearGradient gradient(image.topLeft(), image.bottomRight());
                    gradient.setColorAt(0, colours.first);
                    gradient.setColorAt(1, colours.second);
                    painter.fillRect(image, gradient);
                }
                double y = image.bottom() + 3 * s;
                for (int bar = 0; bar < g.bars; ++bar) {
                    const double width = g.imageWidth * (bar == 0 ? 0.8 : 0.55);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor::fromRgbF(1, 1, 1, bar == 0 ? 0.3f : 0.15f));
                    painter.drawRoundedRect(QRectF(image.left(), y, width, g.barHeight),
                        g.barHeight / 2, g.barHeight / 2);
                    y += g.barHeight + 3 * s;
                }
            }
        }
    }

private:
    void layOut()
    {
        m_geometry = ThumbSettingsPreview::spacingGeometry(
            m_state.cellSize(), m_shownSpacing, m_lines, m_showName, 260);
        const auto &g = m_geometry;
        setFixedSize(260, int(std::ceil(2 * g.margin * g.scale + 2 * g.cellHeight + g.gap)));
        update();
    }

    CoreState &m_state;
    QVariantAnimation *m_motion;
    // The stored spacing, and the one drawn while the sketch eases towards it.
    std::optional<double> m_spacing;
    double m_shownSpacing = 0;
    int m_lines = 0;
    bool m_showName = false;
    ThumbSettingsPreview::SpacingGeometry m_geometry;
    bool m_boxes = true;
    QList<QImage> m_images;
};

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(captionFont(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
    return label;
}

QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

ThumbSettingsPreview::SpacingGeometry ThumbSettingsPreview::spacingGeometry(
    double cell, double spacing, int lines, bool showName, double width)
{
    SpacingGeometry g;
    g.margin = std::max(spacing, 12.0);
    g.scale = width / (3 * (cell + 8) + 2 * spacing + 2 * g.margin);
    g.bars = lines + (showName ? 1 : 0);
    g.cellWidth = (cell + 8) * g.scale;
    g.cellHeight = (0.75 * (cell - 8) + 26 + 12 * g.bars) * g.scale;
    g.imageWidth = (cell - 8) * g.scale;
    g.imageHeight = 0.75 * (cell - 8) * g.scale;
    g.gap = spacing * g.scale;
    g.barHeight = std::max(4 * g.scale, 2.0);
    return g;
}

QPair<QColor, QColor> ThumbSettingsPreview::paletteEntry(int index)
{
    static const float pairs[6][6] = {
        { 0.85f, 0.45f, 0.15f, 0.2f, 0.25f, 0.4f },
        { 0.25f, 0.55f, 0.7f, 0.1f, 0.2f, 0.3f },
        { 0.4f, 0.6f, 0.3f, 0.15f, 0.25f, 0.3f },
        { 0.7f, 0.3f, 0.4f, 0.25f, 0.1f, 0.2f },
        { 0.8f, 0.7f, 0.4f, 0.35f, 0.3f, 0.2f },
        { 0.45f, 0.4f, 0.7f, 0.15f, 0.12f, 0.3f },
    };
    const float *pair = pairs[((index % 6) + 6) % 6];
    return { QColor::fromRgbF(pair[0], pair[1], pair[2]),
        QColor::fromRgbF(pair[3], pair[4], pair[5]) };
}

double ThumbSettingsPreview::sampleSize(double cellSize)
{
    return std::min(250.0, cellSize);
}

ThumbSettingsPreview::ThumbSettingsPreview(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ThumbSettingsPreview"));
    setFixedWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(headline(QStringLiteral("Vista previa"), this), 0, Qt::AlignHCenter);

    auto *box = new QWidget(this);
    box->setMinimumHeight(260);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_sample = new SampleThumb(m_state, box);
    boxLayout->addWidget(m_sample, 0, Qt::AlignHCenter | Qt::AlignTop);
    boxLayout->addStretch(1);
    layout->addWidget(box);

    m_caption = captionLabel(QString(), this);
    layout->addWidget(m_caption);

    layout->addSpacing(4);
    layout->addWidget(faintDivider(this));
    layout->addSpacing(4);

    auto *row = new QHBoxLayout;
    row->addWidget(headline(QStringLiteral("Espaciado"), this));
    row->addStretch(1);
    m_spacingValue = new QLabel(this);
    m_spacingValue->setObjectName(QStringLiteral("SpacingValue"));
    m_spacingValue->setFont(EqualDigits::font(calloutFont(m_spacingValue->font())));
    QPalette palette = m_spacingValue->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    m_spacingValue->setPalette(palette);
    row->addWidget(m_spacingValue);
    layout->addLayout(row);

    m_spacing = new SpacingSketch(m_state, this);
    layout->addWidget(m_spacing, 0, Qt::AlignHCenter);
    layout->addWidget(captionLabel(
        QStringLiteral("Así quedan unas junto a otras, a escala, con el tamaño de miniatura de "
                       "arriba."),
        this));
    layout->addStretch(1);

    connect(
        &m_state.preferences(), &Preferences::valueChanged, this, &ThumbSettingsPreview::refresh);
    connect(&m_state, &CoreState::cellSizeChanged, this, &ThumbSettingsPreview::refresh);
    connect(&m_state, &CoreState::currentIndexChanged, this, &ThumbSettingsPreview::refresh);
    connect(&m_state, &CoreState::visibleChanged, this, &ThumbSettingsPreview::refresh);
    refresh();
}

QStringList ThumbSettingsPreview::sampleLines() const
{
    return static_cast<SampleThumb *>(m_sample)->lines();
}

bool ThumbSettingsPreview::sampleShowsName() const
{
    return static_cast<SampleThumb *>(m_sample)->showsName();
}

QList<QImage> ThumbSettingsPreview::sketchImages() const
{
    QList<QImage> images = static_cast<SpacingSketch *>(m_spacing)->images();
    while (images.size() < 6)
        images.append(QImage());
    return images;
}

void ThumbSettingsPreview::refresh()
{
    static_cast<SampleThumb *>(m_sample)->refresh();
    static_cast<SpacingSketch *>(m_spacing)->refresh();
    m_caption->setText(ThumbSettings::samplePhoto(m_state)
            ? QStringLiteral("Con la imagen actual. Los cambios se ven al momento "
                             "en la rejilla.")
            : QStringLiteral("Con datos de ejemplo: abre una carpeta para verlo "
                             "con tus imágenes."));
    const double spacing = ThumbSettings::Values::read(m_state.preferences()).spacing;
    m_spacingValue->setText(QString::number(std::trunc(spacing), 'f', 0) + QStringLiteral(" pt"));
}

void ThumbSettingsPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.18f));
}
