/*
 * Frames the IPTC window and swaps its content between the photos, templates and codes tabs. The
 * chosen tab lives in IPTCState, not here: a click on the picker writes it to the state, the
 * state's change signal calls showTab, and showTab deletes the old content and builds the new one.
 * A tab change made elsewhere in the program takes the same path, so picker and content stay in
 * step. The constructor calls showTab once itself to fill the window before a first signal
 * arrives.
 */
#include "iptc/ui/IPTCSheet.h"

#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "iptc/ui/IPTCCodesTab.h"
#include "iptc/ui/IPTCPhotosTab.h"
#include "iptc/ui/IPTCTemplatesTab.h"
#include "model/CoreState.h"
#include "views/common/Accent.h"
#include "views/common/Divider.h"
#include "views/common/HelpButton.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString tabObjectName(IPTCTab tab)
{
    switch (tab) {
    case IPTCTab::photos:
        return QStringLiteral("iptcPhotosTab");
    case IPTCTab::templates:
        return QStringLiteral("iptcTemplatesTab");
    case IPTCTab::codes:
        return QStringLiteral("iptcCodesTab");
    }
    // Reached only by a value outside the three enumerators, which gets an empty name.
    return {};
}

} // namespace

IPTCSheet::IPTCSheet(CoreState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("iptcSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 14, 22, 14);
    header->setSpacing(14);
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("iptcSheetSymbol"));
    // The icon font has one glyph for the photo over its caption, so the symbol map knows only
    // the plain name, not a filled variant.
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("text.below.photo"), accentColor(),
        SymbolDrawing::pixels(20), devicePixelRatioF()));
    header->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("Datos IPTC"), this);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSizeF(18);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    header->addWidget(title);
    header->addStretch(1);

    QList<SegmentedPicker::Choice> choices;
    for (const IPTCTab tab : IPTCTabs::allCases())
        choices.append({ IPTCTabs::label(tab), double(int(tab)) });
    m_picker = new SegmentedPicker(choices, this);
    m_picker->setFixedWidth(420);
    m_picker->setValue(double(int(state.iptc().iptcTab())));
    // The picker deals in doubles, so the tab's enum number goes out as a double in the choices
    // and is cast back here. The content is not touched directly; that waits for iptcTabChanged.
    connect(m_picker, &SegmentedPicker::chosen, this,
        [this](double value) { m_state.iptc().setIptcTab(IPTCTab(int(value))); });
    header->addWidget(m_picker);
    header->addStretch(1);
    header->addWidget(
        new HelpButton(QStringLiteral("iptc"), QStringLiteral("Ayuda de esta ventana"), this));
    auto *close = new QPushButton(QStringLiteral("Cerrar"), this);
    // Push buttons in a dialog are auto-default, so Return pressed in a field could otherwise
    // trigger this one and close the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    column->addWidget(faintDivider(this));

    connect(&state.iptc(), &IPTCState::iptcTabChanged, this, &IPTCSheet::showTab);
    showTab();
    // Shown at its own size, not at the share of the screen a dialog takes by default.
    dialog.resize(sizeHint());
}

QSize IPTCSheet::sizeHint() const
{
    QSize size(1120, 800);
    // boundedTo takes the smaller value in each direction: with 1366 x 728 available, the result
    // is 1120 x 728. Without a screen the full size stands.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void IPTCSheet::showTab()
{
    const IPTCTab tab = m_state.iptc().iptcTab();
    m_picker->setValue(double(int(tab)));
    // The tab left goes with its state; the chosen one starts anew.
    delete m_content;
    if (tab == IPTCTab::photos) {
        QDialog *dialog = &m_dialog;
        m_content = new IPTCPhotosTab(
            m_state, IPTCLibrary::shared(), [dialog] { dialog->reject(); }, this);
    } else if (tab == IPTCTab::templates) {
        QDialog *dialog = &m_dialog;
        m_content = new IPTCTemplatesTab(
            m_state, IPTCLibrary::shared(), [dialog] { dialog->reject(); }, this);
    } else {
        m_content = new IPTCCodesTab(IPTCLibrary::shared(), this);
    }
    m_content->setObjectName(tabObjectName(tab));
    m_content->setAccessibleName(IPTCTabs::label(tab));
    // The cast relies on the constructor having installed a QVBoxLayout. Deleting the old content
    // also took it out of the layout, so the new one lands last, under the divider, and takes the
    // spare height.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 1);
}
