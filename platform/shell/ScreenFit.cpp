#include "platform/shell/ScreenFit.h"

#include <algorithm>

namespace dv::shell
{

QRect fitIntoArea(const QRect &area, const QSize &size, const QMargins &frame, const QPoint &centre,
                  const QSize &least)
{
    const QSize inner = size.boundedTo(area.size().shrunkBy(frame)).expandedTo(least);
    QRect outer(QPoint(), inner.grownBy(frame));
    outer.moveCenter(centre);
    // A window larger than the area (its minimum does not fit) keeps its title bar on screen.
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    return outer.marginsRemoved(frame);
}

} // namespace dv::shell
