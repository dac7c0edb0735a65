// A program directory of a test laid out as a copied installation: the reference content that
// the build copied into its own program directory, copied into the test's folder.
#pragma once

#include <QString>

namespace dv::test
{

// Copies the build's "Referenzdaten" folder (CSV files and pictures) into programDir; false when
// a file could not be copied.
bool CopyReferenceContent(const QString &programDir);

} // namespace dv::test
