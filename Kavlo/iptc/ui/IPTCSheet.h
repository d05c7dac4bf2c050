#pragma once

#include "iptc/IPTCTab.h"

#include <QSize>
#include <QWidget>

class CoreState;
class QDialog;
class SegmentedPicker;

// The IPTC window: a header with its title, the switch between the three tabs bound to
// IPTCState::iptcTab(), the help button and "Cerrar" (Escape closes the sheet too), and under a
// divider the chosen tab's content, made anew at every switch so that a tab starts from scratch
// each time it is shown. 1120 x 800, never larger than the screen.
class IPTCSheet final : public QWidget
{
    Q_OBJECT

public:
    IPTCSheet(CoreState &state, QDialog &dialog);

    SegmentedPicker *tabPicker() const { return m_picker; }
    // The content of the tab shown now.
    QWidget *content() const { return m_content; }

    QSize sizeHint() const override;

private:
    void showTab();

    CoreState &m_state;
    QDialog &m_dialog;
    SegmentedPicker *m_picker = nullptr;
    QWidget *m_content = nullptr;
};
