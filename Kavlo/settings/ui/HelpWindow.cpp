#include "settings/ui/HelpWindow.h"

#include "model/CoreState.h"
#include "platform/prefs/Preferences.h"
#include "settings/HelpNavigation.h"
#include "settings/HelpSections.h"
#include "views/common/FocusScreen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

const char *HelpWindow::manualAddress = "https://morvek.com/kavlo/manual/";

// The pages are compiled into a static library, whose resources are registered only when asked.
static void registerHelpPages()
{
    Q_INIT_RESOURCE(help);
}

namespace {

const QString kFrameKey = QStringLiteral("KavloAyuda");

QPointer<HelpWindow> &sharedWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

// The manual on the maker's site, at the section.
void openWebManual(const QString &section)
{
    QString address = QString::fromLatin1(HelpWindow::manualAddress);
    if (!section.isEmpty())
        address += QLatin1Char('#') + section;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace

QString HelpWindow::contextSection(const CoreState &state)
{
    const QWidget *active = QApplication::activeWindow();
    if (active && active->objectName().contains(QLatin1String("settings"), Qt::CaseInsensitive))
        return HelpSections::forSettingsPane(state.preferences()
                                                 .string(QStringLiteral("settingsTab"))
                                                 .value_or(QStringLiteral("general")));
    if (const std::optional<SheetKind> &sheet = state.activeSheet())
        return HelpSections::forSheet(*sheet);
    return QString();
}

void HelpWindow::open(const QString &section)
{
    if (!hasPages()) {
        openWebManual(section);
        return;
    }
    QPointer<HelpWindow> &window = sharedWindow();
    if (!window) {
        window = new HelpWindow;
        // Nothing of the window outlives the application's end.
        connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { delete sharedWindow().data(); });
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->showSection(section);
}

HelpWindow *HelpWindow::shared()
{
    return sharedWindow();
}

bool HelpWindow::hasPages()
{
    static const bool registered = [] {
        registerHelpPages();
        return true;
    }();
    return registered && QFile::exists(HelpNavigation::indexFile());
}

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Ayuda de Kavlo"));
    // The pages are written for a light page, whatever the application's own palette.
    setPalette(style()->standardPalette());

    m_browser = new QTextBrowser(this);
    m_browser->setFrameShape(QFrame::NoFrame);
    // Kept by every page the browser loads into its document.
    m_browser->document()->setDocumentMargin(20);
    // Every link goes through follow(); the browser opens none by itself.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);

    setMinimumSize(760, 520);
    // Within a smaller screen, so that its bottom does not open off it; resize() keeps the
    // minimum.
    resize(boundedByFocusScreen(QSize(1180, 820)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A frame from an earlier run replaces the centred one.
    if (const std::optional<QByteArray> frame = Preferences::shared().data(kFrameKey))
        restoreGeometry(*frame);
}

void HelpWindow::showSection(const QString &section)
{
    const QUrl index = HelpNavigation::indexUrl();
    if (m_browser->source().adjusted(QUrl::RemoveFragment) == index) {
        // Section names hold no apostrophes: a jump within the page drops any that a request
        // carries, while a load below keeps the section as it was given.
        QString anchor = section.isEmpty() ? HelpSections::start() : section;
        m_browser->scrollToAnchor(anchor.remove(QLatin1Char('\'')));
        return;
    }
    QUrl target = index;
    if (!section.isEmpty())
        target.setFragment(section);
    m_browser->setSource(target);
}

void HelpWindow::follow(const QUrl &link)
{
    const QUrl target = m_browser->source().resolved(link);
    switch (HelpNavigation::policy(target)) {
    case HelpPolicy::external:
        QDesktopServices::openUrl(target);
        return;
    case HelpPolicy::cancel:
        return;
    case HelpPolicy::allow:
        break;
    }
    const QUrl page = target.adjusted(QUrl::RemoveFragment);
    if (target.hasFragment() && page == m_browser->source().adjusted(QUrl::RemoveFragment))
        m_browser->scrollToAnchor(target.fragment());
    else
        m_browser->setSource(target);
}

void HelpWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        saveFrame();
}

void HelpWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        saveFrame();
}

void HelpWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    saveFrame();
}

void HelpWindow::saveFrame()
{
    Preferences::shared().setValue(kFrameKey, saveGeometry());
}
