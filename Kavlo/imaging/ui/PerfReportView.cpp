/*
 * Shows a speed report that keeps itself current, next to a checkbox tied to a stored setting. The
 * report text comes from the meter: showing the widget fetches it at once and starts a timer that
 * fetches it again each second, and hiding the widget stops that timer. The checkbox and the
 * preferences update each other through signals, so a change made elsewhere also appears here. The
 * meter and the preferences are held by reference and must outlive the view.
 */
#include "imaging/ui/PerfReportView.h"

#include "imaging/PerfMeter.h"
#include "imaging/PerfStats.h"
#include "model/CullingKeys.h"
#include "platform/prefs/Preferences.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString &perfHUDKey()
{
    static const QString key = QStringLiteral("perfHUD");
    return key;
}

// The report's well: a rounded rectangle of black at 25 % behind a 10-point margin.
class ReportWell final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The alpha of 64 out of 255 gives the 25 % black. Antialiasing smooths the curve of the
    // 8-point corners.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, QColor(0, 0, 0, 64));
    }
};

} // namespace

PerfReportView::PerfReportView(QWidget *parent)
    : PerfReportView(PerfMeter::shared(), Preferences::shared(), parent)
{ }

PerfReportView::PerfReportView(PerfMeter &meter, Preferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_meter(meter)
    , m_preferences(preferences)
{
    m_toggle = new QCheckBox(CullingKeys::keysText(QStringLiteral(
                                 "Mostrar el tiempo de cada imagen en la vista grande (⌥⌘P)")),
        this);
    // An unset preference counts as off. The box is set before its signal is connected, so
    // building the view does not write the setting back.
    m_toggle->setChecked(m_preferences.boolValue(perfHUDKey()).value_or(false));
    connect(m_toggle, &QCheckBox::toggled, this,
        [this](bool on) { m_preferences.setValue(perfHUDKey(), on); });
    // This does not loop with the handler above: setChecked() emits toggled only when the state
    // changes, so a box that already agrees with the stored value ends the exchange.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == perfHUDKey())
            m_toggle->setChecked(m_preferences.boolValue(perfHUDKey()).value_or(false));
    });

    auto *well = new ReportWell(this);
    m_report = new QPlainTextEdit(well);
    m_report->setReadOnly(true);
    // Set after setReadOnly(), which replaces the interaction flags itself and would drop keyboard
    // selection if it came later.
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_report->setFrameShape(QFrame::NoFrame);
    m_report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_report->setFixedHeight(190);
    // The viewport must not paint its own background, or it would cover the translucent well
    // behind the text.
    m_report->viewport()->setAutoFillBackground(false);
    m_report->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11.5);
    m_report->setFont(mono);
    auto *wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(10, 10, 10, 10);
    wellLayout->addWidget(m_report);

    m_copy = new QPushButton(QStringLiteral("Copiar informe"), this);
    m_reset = new QPushButton(QStringLiteral("Empezar de cero"), this);
    connect(m_copy, &QPushButton::clicked, this, &PerfReportView::copyReport);
    connect(m_reset, &QPushButton::clicked, this, &PerfReportView::startFromZero);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);

    // The section lines the view up with the texts around it: no margin of its own.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    column->addWidget(well);
    column->addLayout(buttons);

    // Only set up here; showEvent() starts it, so a view that is never shown asks for no reports.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(1000);
    connect(m_refresh, &QTimer::timeout, this, &PerfReportView::refresh);
}

QString PerfReportView::text() const
{
    return m_report->toPlainText();
}

void PerfReportView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fills the report now, as the timer's first tick comes a full second later.
    refresh();
    m_refresh->start();
}

void PerfReportView::hideEvent(QHideEvent *event)
{
    m_refresh->stop();
    QWidget::hideEvent(event);
}

void PerfReportView::refresh()
{
    setText(m_meter.report());
}

void PerfReportView::setText(const QString &text)
{
    // The same text is not set again, so a selection survives while nothing changes.
    if (m_report->toPlainText() != text)
        m_report->setPlainText(text);
}

void PerfReportView::copyReport()
{
    // A fresh report, not the text on screen, which may be up to a second old.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_meter.report());
    // Neither the flag nor the button's new label is set back afterwards, not even by
    // startFromZero().
    m_copied = true;
    m_copy->setText(QStringLiteral("Copiado"));
}

void PerfReportView::startFromZero()
{
    // Both the samples and the statistics are cleared before the report is built, so the text
    // shown at once already reflects the reset.
    m_meter.resetSamples();
    m_meter.stats().reset();
    setText(m_meter.report());
}
