#pragma once

#include <QWidget>

class QDialog;
class QPushButton;
class UpdatesUI;

// The sheet "Kavlo está al día": the seal, the title, the installed version on a capsule, a
// line on the daily check and "Perfecto", the default button, which sets showUpToDate false.
class UpToDateSheet final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 460;
    // Points added between the message's lines.
    static constexpr double kMessageLineSpacing = 2.5;

    explicit UpToDateSheet(UpdatesUI &ui, QWidget *parent = nullptr);

    QPushButton *doneButton() const { return m_done; }

    // Shows the sheet in a window-modal dialog over `window` while `ui.showUpToDate` is true;
    // closing the dialog by any means writes false back.
    static void host(UpdatesUI &ui, QWidget &window);

private:
    UpdatesUI &m_ui;
    QPushButton *m_done = nullptr;
};
