#pragma once

#include <QDialog>

// The card-import sheet. It opens at defaultSize().
class IngestSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit IngestSheet(QWidget *parent = nullptr);

    // The starting size from the visible frame of the focus window's screen, else of the
    // primary screen, else from no screen at all (ingestSheetSize).
    static QSize defaultSize();
};
