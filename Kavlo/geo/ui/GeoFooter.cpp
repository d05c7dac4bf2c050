#include "geo/ui/GeoFooter.h"

#include "geo/GeoSheet.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

GeoFooter::GeoFooter(GeoSheet &sheet, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m_progress = new QProgressBar(this);
    m_progress->setFixedWidth(220);
    m_progress->setTextVisible(false);
    m_icon = new QLabel(this);
    m_iconSymbol = QStringLiteral("checkmark.circle.fill");
    m_icon->setPixmap(Symbol::pixmap(m_iconSymbol, accentColor(), 16));
    // One line: a message wider than the room left by the buttons ends in "…" and shows whole
    // in its tooltip.
    m_status = new ElidedLabel(this);
    m_status->setObjectName(QStringLiteral("footerStatus"));
    row->addWidget(m_progress);
    row->addWidget(m_icon);
    row->addWidget(m_status);
    row->addStretch(1);
    m_undo = new QPushButton(
        Symbol::icon(QStringLiteral("arrow.uturn.backward"), QColor(230, 230, 230), 16), QString(),
        this);
    m_select = new QPushButton(QStringLiteral("Seleccionar en Kavlo"), this);
    m_select->setToolTip(
        QStringLiteral("Deja seleccionadas en Kavlo las imágenes seleccionadas en la tira"));
    m_close = new QPushButton(QStringLiteral("Cerrar"), this);
    row->addWidget(m_undo);
    row->addWidget(m_select);
    row->addWidget(m_close);
    connect(m_undo, &QPushButton::clicked, &sheet, &GeoSheet::undoLast);
    connect(m_select, &QPushButton::clicked, &sheet, &GeoSheet::selectStripInMain);
    connect(m_close, &QPushButton::clicked, &sheet, &GeoSheet::closeOrCancel);
    connect(&sheet, &GeoSheet::changed, this, &GeoFooter::refresh);
    connect(&sheet.state(), &CoreState::progressChanged, this, &GeoFooter::refresh);
    refresh();
}

QString GeoFooter::statusText() const
{
    return m_status->text();
}

void GeoFooter::refresh()
{
    const auto &progress = m_sheet.state().progress();
    m_progress->setVisible(progress.has_value());
    m_icon->setVisible(!progress && m_sheet.notice);
    // A check only when everything was written; a warning when some file was not.
    const QString symbol = m_sheet.noticeIsFailure ? QStringLiteral("exclamationmark.triangle.fill")
                                                   : QStringLiteral("checkmark.circle.fill");
    if (symbol != m_iconSymbol) {
        m_iconSymbol = symbol;
        m_icon->setPixmap(Symbol::pixmap(
            symbol, m_sheet.noticeIsFailure ? SystemColors::orange() : accentColor(), 16));
    }
    // The running operation and the hint in the secondary style; a result in the text colour.
    QPalette colours = palette();
    if (progress || !m_sheet.notice)
        colours.setColor(QPalette::WindowText, secondaryTextColor());
    m_status->setPalette(colours);
    if (progress) {
        m_progress->setMaximum(int(std::max<qint64>(progress->total, 1)));
        m_progress->setValue(int(progress->done));
        m_status->setText(progress->title);
    } else if (m_sheet.notice) {
        m_status->setText(*m_sheet.notice);
    } else {
        m_status->setText(
            QStringLiteral("Arrastra imágenes al mapa, busca un lugar o carga una ruta."));
    }
    m_undo->setVisible(!m_sheet.undos.isEmpty());
    m_undo->setText(m_sheet.undoLabel());
    m_undo->setToolTip(m_sheet.undoHelp());
    m_undo->setEnabled(!progress);
    m_select->setEnabled(!m_sheet.stripSel.isEmpty());
}
