#include "navigation/ui/HistoryArrows.h"

#include "model/CullingKeys.h"
#include "navigation/FolderHistory.h"
#include "views/common/HoverIconButton.h"
#include "views/common/PlainText.h"

#include <QHBoxLayout>

namespace {

QString keys(const QString &symbols)
{
    return CullingKeys::keyText(CullingKeys::menuSequence(symbols));
}

// The raw last component of a stored path, also for a folder that is gone.
QString lastName(const QString &path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    const QString last = clean.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? clean : last;
}

} // namespace

HistoryArrows::HistoryArrows(AppState &state, FolderHistory &history, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_history(history)
{
    setObjectName(QStringLiteral("HistoryArrows"));
    auto *row = new QHBoxLayout(this);
    // 12 points from the column's sides and 10 from its top: the column keeps 8 and 2 of them.
    row->setContentsMargins(4, 8, 4, 2);
    row->setSpacing(4);
    m_back = new HoverIconButton(QStringLiteral("chevron.left"), this);
    m_forward = new HoverIconButton(QStringLiteral("chevron.right"), this);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addStretch(1);
    connect(m_back, &QAbstractButton::clicked, this,
        [this] { m_history.go(m_state, FolderHistory::Direction::back); });
    connect(m_forward, &QAbstractButton::clicked, this,
        [this] { m_history.go(m_state, FolderHistory::Direction::forward); });
    connect(&m_history, &FolderHistory::backChanged, this, &HistoryArrows::refresh);
    connect(&m_history, &FolderHistory::forwardChanged, this, &HistoryArrows::refresh);
    refresh();
}

QString HistoryArrows::toolTip(const QString &word, const QStringList &side, const QString &keys)
{
    QString text = word;
    if (!side.isEmpty())
        text += QStringLiteral(": «") + lastName(side.constLast()) + QStringLiteral("»");
    return text + QStringLiteral(" (") + keys + QStringLiteral(")");
}

void HistoryArrows::refresh()
{
    m_back->setEnabled(!m_history.back().isEmpty());
    m_forward->setEnabled(!m_history.forward().isEmpty());
    // Folder names are plain text in a tooltip.
    m_back->setToolTip(PlainText::toolTip(
        toolTip(QStringLiteral("Atrás"), m_history.back(), keys(QStringLiteral("⌘[")))));
    m_forward->setToolTip(PlainText::toolTip(
        toolTip(QStringLiteral("Adelante"), m_history.forward(), keys(QStringLiteral("⌘]")))));
}
