// The names under which the user knows the fields of a cellar database: German, as the windows
// caption them. The table engine names a field by its label in the errors it raises (a value
// out of range, a required field empty), so that no internal field name reaches the user, also
// where no window stands beside the field (an import, a library run). A window that captions a
// field otherwise may set its own label over this one.
#pragma once

#include <QString>

namespace dv::db
{
class Dataset;
}

namespace dv::data
{

// The label of a field by its name, compared without regard to case (a query's columns come in
// lower case); empty for a name that is no field of the database nor a column of the data
// module's statements.
QString FieldLabel(const QString &fieldName);

// Gives every field of the dataset that has no label yet the label of its name.
void LabelFields(dv::db::Dataset &ds);

} // namespace dv::data
