#include "model/ZoomSyncGroup.h"

#include "model/ZoomTarget.h"
#include "platform/prefs/Preferences.h"

#include <QScopedValueRollback>

ZoomTarget::~ZoomTarget()
{
    if (m_group)
        m_group->leave(*this);
}

ZoomSyncGroup::ZoomSyncGroup(const Preferences &preferences)
    : m_linked(preferences.boolValue(QStringLiteral("compareLinked")).value_or(true))
{ }

ZoomSyncGroup::~ZoomSyncGroup()
{
    for (ZoomTarget *view : std::as_const(m_views))
        view->m_group = nullptr;
}

void ZoomSyncGroup::join(ZoomTarget &view)
{
    if (view.m_group == this)
        return;
    if (view.m_group)
        view.m_group->leave(view);
    view.m_group = this;
    m_views.append(&view);
}

void ZoomSyncGroup::leave(ZoomTarget &view)
{
    if (view.m_group != this)
        return;
    view.m_group = nullptr;
    m_views.removeOne(&view);
}

ZoomTarget *ZoomSyncGroup::activeView() const
{
    for (ZoomTarget *view : m_views) {
        if (view->isActivePane())
            return view;
    }
    return m_views.isEmpty() ? nullptr : m_views.first();
}

void ZoomSyncGroup::propagate(ZoomTarget &source)
{
    if (!m_linked || m_applying)
        return;
    const QScopedValueRollback<bool> guard(m_applying, true);
    const std::optional<double> percent = source.zoomPercent();
    const QPointF center = source.visibleCenter();
    const QList<ZoomTarget *> snapshot = m_views;
    for (ZoomTarget *view : snapshot) {
        // A view that left while an earlier one was being set is skipped.
        if (view == &source || !m_views.contains(view))
            continue;
        view->setZoom(percent, center);
    }
}
