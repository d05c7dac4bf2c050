#pragma once

#include "catalog/FolderHit.h"

#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QToolButton;

// One found folder: its name, its volume and where it lies (each on one line, shortened to the
// row's width), the catalogued images in it and whether its disk is connected. A click opens it
// (never an offline one); while the pointer is over an online row a button shows it in the file
// manager (through `reveal`). Compact in the quick search's drop-down, full size in the advanced
// search.
class FolderHitRow final : public QWidget
{
    Q_OBJECT

public:
    FolderHitRow(const FolderHit &hit, bool compact, std::function<void()> open,
        std::function<void()> reveal, QWidget *parent = nullptr);

    const FolderHit &hit() const { return m_hit; }
    bool isHovered() const { return m_hover; }
    QString iconName() const;
    QLabel *iconLabel() const { return m_icon; }
    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *countLabel() const { return m_count; }
    QLabel *offlineLabel() const { return m_offline; }
    QToolButton *revealButton() const { return m_revealButton; }

    // "1 imagen", "1.250 imágenes"; empty without a count above 0.
    static QString photoCountText(std::optional<int> photos);
    // The title of the drop-down: "Buscando carpetas…" without hits, else "Carpetas · N" ("+"
    // from 300 on).
    static QString dropdownTitle(qsizetype hits);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHover(bool hover);

    FolderHit m_hit;
    std::function<void()> m_open;
    std::function<void()> m_reveal;
    bool m_hover = false;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_offline = nullptr;
    QToolButton *m_revealButton = nullptr;
};
