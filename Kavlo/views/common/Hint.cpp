#include "views/common/Hint.h"

#include "views/common/ControlColors.h"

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
