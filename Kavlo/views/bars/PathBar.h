#pragma once

#include "navigation/PathCrumbs.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class AppState;
class QHBoxLayout;
class QLabel;
class QToolButton;

// One crumb of the path bar: the root's symbol, when it has one, and the folder's name,
// shortened in its middle with "…" when room runs out. The open folder's crumb is a plain label;
// the others are buttons that light up under the pointer and open their folder.
class CrumbButton final : public QAbstractButton
{
    Q_OBJECT

public:
    CrumbButton(const PathCrumbs::Crumb &crumb, bool isLast, QWidget *parent = nullptr);

    const PathCrumbs::Crumb &crumb() const { return m_crumb; }
    bool isLast() const { return m_isLast; }
    bool isHovered() const { return m_hover; }

    // The name as drawn at the crumb's width: whole, or shortened in its middle with "…".
    QString shownName() const;
    // The width a crumb takes with its whole name.
    static int fullWidth(const PathCrumbs::Crumb &crumb, bool isLast);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static QFont nameFont(bool isLast);
    QFont labelFont() const;

    PathCrumbs::Crumb m_crumb;
    bool m_isLast = false;
    bool m_hover = false;
};

// The breadcrumb bar over the centre of the main window: the crumbs of the open folder from its
// root, folded into a "…" menu from 7 crumbs on, and the number of photos of the folder while it
// is shown alone. Absent while no folder is open. Rebuilt when the open folder, the browse mode
// or the photos change. In a narrow bar whole crumbs go into the "…" menu first (those after the
// root, then those before the open folder); only the root and the open folder are ever
// shortened, and only once nothing else is left to fold.
class PathBar final : public QWidget
{
    Q_OBJECT

public:
    explicit PathBar(AppState &state, QWidget *parent = nullptr);

    // Opens a crumb's folder alone, ending a search; nothing while the state cannot act.
    static void open(AppState &state, const QString &url);

    // What is shown now, for tests and accessibility.
    QList<CrumbButton *> crumbButtons() const { return m_crumbs; }
    QToolButton *hiddenMenuButton() const { return m_hiddenButton; }
    // The photo count's text; empty when it is not shown.
    QString countText() const;
    // The label that shows it; null when it is not shown.
    const QLabel *countLabel() const { return m_count; }
    // How the crumbs are folded at the bar's width now.
    PathCrumbs::Folding folding() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // Lays the crumbs out for the bar's width; nothing changes while the folding stays the same.
    void layRow(bool force);
    void clearRow();
    void addSeparator();
    void addCrumb(const PathCrumbs::Crumb &crumb, bool isLast);

    AppState &m_state;
    QHBoxLayout *m_row = nullptr;
    QList<CrumbButton *> m_crumbs;
    QToolButton *m_hiddenButton = nullptr;
    QLabel *m_count = nullptr;
    QList<PathCrumbs::Crumb> m_all;
    QString m_countText;
    std::optional<PathCrumbs::Folding> m_folding;
};
