#pragma once

#include "naming/NamePattern.h"

#include <QAction>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// One block of a name pattern in the editor: a capsule with the kind's symbol, the kind's name
// over the block's example (or, for a text block, a field editing its text), a format menu for
// date and time blocks and a remove button. Its context menu moves the block one place or
// removes it. The chip keeps no copy of its block: it reads it through `read` whenever it shows
// it and writes every change through `write`; the owner decides what removal and moves do.
// The chip can be dragged (its block id as text) and takes drops of text.
class TokenChip final : public QWidget
{
    Q_OBJECT

public:
    using TokenRead = std::function<NameToken()>;
    using TokenWrite = std::function<void(const NameToken &)>;

    TokenChip(const QUuid &id, TokenRead read, TokenWrite write, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }

    // Shows the block as `read` gives it now, with its example and flags. Keeps the text
    // field's cursor and focus when its text is unchanged.
    void refresh(const QString &example, bool canLeft, bool canRight, bool monochrome);

    bool isHovered() const { return m_hover; }
    // The text block's field; null for other kinds.
    QLineEdit *textField() const;
    // The date or time block's format menu; null for other kinds.
    QMenu *formatMenu() const { return m_formatMenu; }
    QToolButton *removeButton() const { return m_remove; }
    QAction *moveLeftAction() const { return m_moveLeft; }
    QAction *moveRightAction() const { return m_moveRight; }
    QAction *removeAction() const { return m_removeAction; }
    // The text under the kind's name; "(vacío)" for an empty example.
    QString exampleText() const;
    // The capsule's fill and outline as drawn now.
    QColor fillColor() const;
    QColor outlineColor() const;

    // A text field's width for `text`: 8.5 points per character as the user sees it
    // (grapheme), plus 20, held to 70..260, in the pixels of those points.
    static int textFieldWidth(const QString &text);
    // The MIME text a dragged chip carries: its id in the 36-character form, upper case.
    static QString dragText(const QUuid &id);

Q_SIGNALS:
    void removeRequested();
    void moveRequested(int offset);
    // The text field took the keyboard focus (a click into it).
    void textFocused();
    void textFocusLost();
    // Texts dropped on the chip whose first one is a block id.
    void blockDropped(const QStringList &texts);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(NameToken::Kind kind);
    void rebuildFormatMenu(const NameToken &token);
    void setHover(bool hover);
    void updateRemoveIcon();
    QColor kindColor() const;

    QUuid m_id;
    TokenRead m_read;
    TokenWrite m_write;
    NameToken::Kind m_kind = NameToken::Kind::text;
    bool m_hover = false;
    bool m_monochrome = false;
    QPoint m_pressAt;
    bool m_pressed = false;

    QLabel *m_symbol = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_example = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_formatButton = nullptr;
    QMenu *m_formatMenu = nullptr;
    QToolButton *m_remove = nullptr;
    QAction *m_moveLeft = nullptr;
    QAction *m_moveRight = nullptr;
    QAction *m_removeAction = nullptr;
};
