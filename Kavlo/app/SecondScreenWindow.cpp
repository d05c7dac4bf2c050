#include "app/SecondScreenWindow.h"

#include "app/SecondScreenView.h"

#include <QCloseEvent>
#include <QVBoxLayout>

SecondScreenWindow::SecondScreenWindow(CoreState &state, Kind kind, QWidget *parent)
    : QWidget(parent,
        kind == Kind::fullDisplay
            ? Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
            : Qt::Window)
    , m_kind(kind)
    , m_view(new SecondScreenView(state, this))
{
    setObjectName(QStringLiteral("secondScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    // Shown in front without taking the keyboard from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Shown only by the titled kind; the frameless one carries it too, so that nothing takes
    // it for the main window ("Kavlo").
    setWindowTitle(QStringLiteral("Kavlo · vista grande"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void SecondScreenWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
