#include "ingest/ui/IngestSheet.h"

#include "ingest/IngestSheetSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

IngestSheet::IngestSheet(QWidget *parent)
    : QDialog(parent)
{
    resize(defaultSize());
}

QSize IngestSheet::defaultSize()
{
    const QWindow *window = QGuiApplication::focusWindow();
    const QScreen *screen = window && window->screen() ? window->screen()
                                                       : QGuiApplication::primaryScreen();
    return ingestSheetSize(screen ? std::optional<QSize>(screen->availableGeometry().size())
                                  : std::nullopt);
}
