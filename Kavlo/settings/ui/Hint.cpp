#include "settings/ui/Hint.h"

#include "views/common/ControlColors.h"

namespace {

constexpr qreal kCaptionPoints = 10;
constexpr qreal kCalloutPoints = 12;

} // namespace

Hint::Hint(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // At least as tall as the wrapped text at the width the layout gives, so it is never cut: a
    // fixed height would hold only the lines of the label's preferred width. The policy keeps
    // the height-for-width that word wrapping asks for.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(captionFont(font()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    setPalette(palette);
}

QFont captionFont(QFont font)
{
    font.setPointSizeF(kCaptionPoints);
    return font;
}

QFont calloutFont(QFont font)
{
    font.setPointSizeF(kCalloutPoints);
    return font;
}
