#include "settings/ui/AboutSettings.h"

#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/Hint.h"
#include "views/common/LabelLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 128;

// The maker's site as a link: its label in the accent, underlined under the pointer.
class SiteLink final : public QAbstractButton
{
public:
    SiteLink(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont label = font();
        label.setUnderline(underMouse());
        painter.setFont(label);
        painter.setPen(Palette::accent());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// A label centred in the column, at `points` and `weight` when they are given.
QLabel *centredLabel(const QString &text, QWidget *parent, qreal points = 0, int weight = -1)
{
    QLabel *label = plainLabel(text, parent, points, weight);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent, qreal points = 0, int weight = -1)
{
    QLabel *label = centredLabel(text, parent, points, weight);
    setTextColor(label, secondaryTextColor());
    return label;
}

} // namespace

AboutSettings::AboutSettings(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // The column takes the whole pane: the notice's own 16 are all the room below it.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addStretch(1);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->setScaledContents(true);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        m_icon->setPixmap(icon.pixmap(QSize(kIconSide, kIconSide), devicePixelRatioF()));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    column->addWidget(
        centredLabel(QStringLiteral("Kavlo"), this, 30, QFont::Bold), 0, Qt::AlignHCenter);
    m_version = secondaryLabel(versionText(), this);
    column->addWidget(m_version, 0, Qt::AlignHCenter);
    column->addWidget(
        secondaryLabel(QStringLiteral("by Morvek"), this, 12, QFont::Medium), 0, Qt::AlignHCenter);

    column->addSpacing(6);
    m_site = new SiteLink(siteLabel(), this);
    connect(m_site, &QAbstractButton::clicked, this, [] {
        const QUrl address = siteAddress();
        if (address.isValid()
            && (address.scheme() == QLatin1String("https")
                || address.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(address);
    });
    column->addWidget(m_site, 0, Qt::AlignHCenter);

    column->addStretch(1);
    m_notice = secondaryLabel(notice(), this);
    m_notice->setFont(captionFont(m_notice->font()));
    column->addWidget(m_notice, 0, Qt::AlignHCenter);
    column->addSpacing(16);
}

QString AboutSettings::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Versión ") + (version.isEmpty() ? QStringLiteral("—") : version);
}

QUrl AboutSettings::siteAddress()
{
    return QUrl(QStringLiteral(KAVLO_MAKER_SITE), QUrl::StrictMode);
}

QString AboutSettings::siteLabel()
{
    return QStringLiteral(KAVLO_MAKER_DOMAIN);
}

QString AboutSettings::notice()
{
    return QStringLiteral("© ") + QStringLiteral(KAVLO_COPYRIGHT);
}
