// How a field that takes no typing looks: on the background of the window around it, as the
// desktop shows a read-only field, with its text as readable as ever. The data-aware controls
// look so whenever they cannot change their field; plain fields that are only filled by a
// button beside them call it themselves.
#pragma once

class QWidget;

namespace dv::dbui
{

void ShowReadOnly(QWidget &field, bool readOnly);

} // namespace dv::dbui
