#include "views/common/FileDialogColumns.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

void FileDialogColumns::install(QApplication &application)
{
    static QPointer<FileDialogColumns> watcher;
    if (!watcher) {
        watcher = new FileDialogColumns(&application);
        application.installEventFilter(watcher);
    }
}

void FileDialogColumns::fit(QFileDialog &dialog)
{
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    int last = -1;
    for (int visual = header->count() - 1; visual >= 0 && last < 0; --visual) {
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            last = header->logicalIndex(visual);
    }
    if (last < 0)
        return;
    // A column narrower than its header widens to it; one the person made wider stays so. A
    // last column that stretches over the rest of the list needs its header's width of it.
    int need = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int least = header->sectionSizeHint(logical);
        if (logical == last && header->stretchLastSection()) {
            need += least;
            continue;
        }
        if (header->sectionSize(logical) < least)
            header->resizeSection(logical, least);
        need += header->sectionSize(logical);
    }
    if (QLayout *layout = dialog.layout())
        layout->activate();
    const int missing = need - list->viewport()->width();
    if (missing <= 0)
        return;
    // As much wider as the columns need, as far as the screen goes.
    const QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() : dialog.width() + missing;
    const int width = std::min(dialog.width() + missing, std::max(room, dialog.width()));
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), width));
    dialog.resize(width, dialog.height());
}

bool FileDialogColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QFileDialog *>(watched))
            fit(*dialog);
    }
    return false;
}
