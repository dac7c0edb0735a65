// The hourglass for the length of a scope: set on construction, the previous cursor back on
// destruction, also when the work in between throws.
#pragma once

#include <QGuiApplication>

namespace dv::shell
{

class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace dv::shell
