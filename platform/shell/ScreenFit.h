// Where a window stands when it first shows: wholly inside its screen's free area (the screen
// less its task bars), also on a small laptop screen.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace dv::shell
{

// The frame a window system draws around a window (a title bar and thin borders), taken as
// long as the window has not been shown and its own frame is not known yet.
inline constexpr QMargins UsualWindowFrame{4, 30, 4, 4};

// The inner geometry of a window of the given inner size and frame inside the free area:
// the size bounded by the area less the frame (never below least, the window's own minimum),
// the frame centred on centre and then pushed into the area.
QRect fitIntoArea(const QRect &area, const QSize &size, const QMargins &frame, const QPoint &centre,
                  const QSize &least = QSize(0, 0));

} // namespace dv::shell
