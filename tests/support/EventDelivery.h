// How the test application delivers events. A program's application object may deliver every
// event through a wrapper of its own (the main program shows an exception that leaves an event
// handler in an error box); a test installs that wrapper here, so that its windows meet errors
// as they do in the program, also inside a message box's own event loop.
#pragma once

#include <functional>

class QEvent;

namespace dv::test
{

using EventDelivery =
    std::function<bool(const std::function<bool()> &deliver, const QEvent *event)>;

// Installs the wrapper (an empty one delivers events directly, the default) and returns the
// previous one.
EventDelivery setEventDelivery(EventDelivery delivery);

} // namespace dv::test
