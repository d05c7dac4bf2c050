#include "views/common/SmallControl.h"

#include <QFont>
#include <QWidget>

namespace SmallControl {

void apply(QWidget &widget)
{
    QFont font = widget.font();
    font.setPointSizeF(fontPoints);
    widget.setFont(font);
    widget.setFixedHeight(height);
}

} // namespace SmallControl
