#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

struct IngestPill;

// A capsule of the import sheet's run area: a badge and a text side by side, padded 12 points
// left and right and 6 points above and below, on a capsule of one fill. The badge is a symbol
// in one colour, or a number in bold 12-point digits centred in a 20-point circle. The result
// pane's state pill and the steps of the progress display ("Copiar", "Verificar") are ones.
class IngestChip final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 6;
    static constexpr int kBadgeSide = 20;

    explicit IngestChip(QWidget *parent = nullptr);

    // A destination card's state pill: the state's symbol and text in `colour`, 14 points
    // semibold, on the colour at 15 %.
    static IngestChip *statePill(const IngestPill &pill, const QColor &colour, QWidget *parent);
    // One step of the progress display: a green check when done, else the step's number in a
    // circle of the accent (active) or of white at 15 %; the name in 13.5 points, semibold when
    // active; on white at 10 % when active, 4 % otherwise; the text in `primary` when the step
    // is active or done, else in `secondary`.
    static IngestChip *step(int number, const QString &name, bool done, bool active,
        const QColor &primary, const QColor &secondary, QWidget *parent);

    void setText(const QString &text, const QFont &font, const QColor &colour);
    // The badge: a symbol (design name) `side` points high, or a number in a circle.
    void setSymbol(const QString &symbol, const QColor &colour, int side);
    void setNumber(int number, const QColor &circle);
    void setFill(const QColor &fill);
    // Points between the badge and the text.
    void setSpacing(int spacing);

    QString text() const { return m_text; }
    QColor textColour() const { return m_textColour; }
    // The badge's symbol; empty for a number.
    QString symbol() const { return m_symbol; }
    QColor symbolColour() const { return m_symbolColour; }
    std::optional<int> number() const { return m_number; }
    QColor circleColour() const { return m_circle; }
    QColor fill() const { return m_fill; }
    // Where the badge is drawn, in the chip's coordinates.
    QRectF badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF badgeSize() const;

    QString m_text;
    QFont m_textFont;
    QColor m_textColour;
    QString m_symbol;
    QColor m_symbolColour;
    int m_symbolSide = 14;
    std::optional<int> m_number;
    QColor m_circle;
    QColor m_fill;
    int m_spacing = 7;
};
