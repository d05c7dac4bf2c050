/*
 * Builds the sheet that tells the user the application is current, and ties its dialog to the
 * showUpToDate flag of UpdatesUI. The flag drives everything: host() opens or closes the dialog
 * when it changes, while the button and the dialog's own closing only write false to it. The
 * pointer to the open dialog is shared between the handlers in host(), and clearing it before
 * closing or writing the flag keeps them from answering each other. The helpers above the
 * constructor draw the badge and the version capsule in the accent colour.
 */
#include "settings/ui/UpToDateSheet.h"

#include "settings/Palette.h"
#include "settings/Updates.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/LabelLook.h"
#include "views/common/PrimaryButtonStyle.h"
#include "views/common/SpacedLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// In logical pixels, for both the drawing and the label that holds it; badge() multiplies by the
// screen's ratio.
constexpr int kBadgeSize = 64;
// The seal is 28 points tall, drawn at the screen's size for them as the texts are.
constexpr double kSymbolPoints = 28;
// Shared by the badge and the version capsule so that both tints match.
constexpr double kWashOpacity = 0.13;

// The seal on its tinted circle.
QPixmap badge(qreal devicePixelRatio)
{
    // The pixmap is allocated in device pixels but painted in logical ones. At a ratio of 2 it
    // holds 128 × 128 pixels, and once the ratio is set the painter still works in coordinates
    // from 0 to 64.
    QPixmap pixmap(QSize(kBadgeSize, kBadgeSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents; without this the corners outside the circle could show
    // leftovers.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Palette::accent(), kWashOpacity));
    painter.drawEllipse(QRectF(0, 0, kBadgeSize, kBadgeSize));
    const int symbolSize = SymbolDrawing::pixels(kSymbolPoints);
    const QPixmap symbol = Symbol::pixmap(
        QStringLiteral("checkmark.seal.fill"), Palette::accent(), symbolSize, devicePixelRatio);
    // Centres the symbol on both axes: a symbol of 28 pixels gives (64 - 28) / 2 = 18. An odd
    // difference is rounded down.
    const int offset = (kBadgeSize - symbolSize) / 2;
    painter.drawPixmap(QPoint(offset, offset), symbol);
    return pixmap;
}

QLabel *versionCapsule(QWidget *parent)
{
    QLabel *label = plainLabel(
        QStringLiteral("Versión ") + Updates::currentVersion(), parent, 12, QFont::DemiBold);
    label->setObjectName(QStringLiteral("upToDateVersion"));
    const QColor accent = Palette::accent();
    const QColor wash = withOpacity(accent, kWashOpacity);
    // 10 points beside the text and 4 above and below it, on a capsule.
    const int height = label->fontMetrics().height() + 8;
    label->setFixedHeight(height);
    label->setAlignment(Qt::AlignCenter);
    // The radius stays one pixel short of half the height, for nearly semicircular ends: a font
    // height of 16 gives a height of 24 and a radius of 11. The selector depends on the object
    // name set above.
    label->setStyleSheet(QStringLiteral("#upToDateVersion { color: %1; background: rgba(%2, %3, "
                                        "%4, %5); border-radius: %6px; padding: 0 10px; }")
                             .arg(accent.name(), QString::number(wash.red()),
                                 QString::number(wash.green()), QString::number(wash.blue()),
                                 QString::number(wash.alpha()), QString::number(height / 2 - 1)));
    return label;
}

} // namespace

// The reference to ui is kept for the button's handler, so ui must outlive the sheet.
UpToDateSheet::UpToDateSheet(UpdatesUI &ui, QWidget *parent)
    : QWidget(parent)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("upToDateSheet"));
    setFixedWidth(kWidth);
    // A child widget does not paint its Window colour by itself, so without this the grey set
    // below would not show.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.115f, 0.115f, 0.115f));
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 40, 48, 36);
    layout->setSpacing(0);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("upToDateIcon"));
    icon->setFixedSize(kBadgeSize, kBadgeSize);
    icon->setPixmap(badge(devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    layout->addSpacing(20);
    QLabel *title = plainLabel(QStringLiteral("Kavlo está al día"), this, 22, QFont::Bold);
    title->setObjectName(QStringLiteral("upToDateTitle"));
    QFont tracked = title->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(-0.2));
    title->setFont(tracked);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    layout->addSpacing(10);
    layout->addWidget(versionCapsule(this), 0, Qt::AlignHCenter);

    layout->addSpacing(14);
    auto *message = new SpacedLabel(kMessageLineSpacing, this);
    message->setText(QStringLiteral("Tienes la versión más reciente. Kavlo comprueba cada día si "
                                    "hay novedades y te avisará en cuanto haya una nueva."));
    QFont messageFont = message->font();
    messageFont.setPointSizeF(13.5);
    message->setFont(messageFont);
    message->setObjectName(QStringLiteral("upToDateMessage"));
    setTextColor(message, secondaryTextColor());
    layout->addWidget(message);

    layout->addSpacing(28);
    m_done = new QPushButton(QStringLiteral("Perfecto"), this);
    m_done->setObjectName(QStringLiteral("upToDateDone"));
    PrimaryButtonStyle::apply(*m_done);
    DialogButtons::takesReturn(*m_done);
    layout->addWidget(m_done);
    // The click closes nothing directly. It clears the flag, and the refresh handler in host()
    // closes the dialog when the change is signalled.
    connect(m_done, &QPushButton::clicked, this, [this] { m_ui.setShowUpToDate(false); });
}

// Keeps at most one dialog for this call, opened and closed by a refresh handler that runs now and
// at each change of the flag. The handlers hold ui by reference, so it must live as long as they
// can run.
void UpToDateSheet::host(UpdatesUI &ui, QWidget &window)
{
    // The dialog on screen, shared by the handlers below (which die with the window).
    const auto shown = std::make_shared<QPointer<QDialog>>();
    // Brings the dialog in line with the flag, and can be run repeatedly: a false flag without a
    // dialog, or a true one with a dialog open, changes nothing.
    auto refresh = [&ui, &window, shown] {
        if (!ui.showUpToDate()) {
            if (QDialog *dialog = shown->data()) {
                *shown = nullptr;
                // Closing a visible dialog emits finished() before close() returns. As the shared
                // pointer is already null, the handler below returns at once and does not write
                // the flag a second time.
                dialog->close();
                // Deferred because this can run inside a click on the dialog's own button, which
                // must survive until its signal has returned.
                dialog->deleteLater();
            }
            return;
        }
        if (*shown)
            return;
        auto *dialog = new QDialog(&window);
        dialog->setObjectName(QStringLiteral("upToDateDialog"));
        dialog->setWindowModality(Qt::WindowModal);
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // Holds the dialog at the size its content asks for, so the user cannot resize it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new UpToDateSheet(ui, dialog));
        // Does its work when the user dismisses the dialog, for instance with Esc. The shared
        // pointer is cleared before the flag is written, so a refresh set off by that write finds
        // no dialog left to close.
        QObject::connect(dialog, &QDialog::finished, dialog, [&ui, shown, dialog] {
            if (shown->data() != dialog)
                return;
            *shown = nullptr;
            dialog->deleteLater();
            ui.setShowUpToDate(false);
        });
        *shown = dialog;
        // open() returns immediately, unlike exec(), so the code that changed the flag is not held
        // up until the dialog closes.
        dialog->open();
    };
    // With the window as context, the connection ends when the window is destroyed.
    QObject::connect(&ui, &UpdatesUI::showUpToDateChanged, &window, refresh);
    // The flag may already be true, in which case no change signal would come to open the dialog.
    refresh();
}
