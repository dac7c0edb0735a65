// The stored value of a web-search engine as tests/core/test_websearch_record.py builds it
// from the documented 210-byte layout: an independent check of the program's writer.
#pragma once

#include "core/DVCurrency.h"

#include <QByteArray>

namespace dv::test
{

// An engine of the given language, name and query address, the other values filled as a
// user's entry would be.
TWebSearchRec WebSearchEngine(const QString &lang, const QString &name, const QString &query);

// Empty when the script could not be run.
QByteArray WebSearchOracleBytes(const TWebSearchRec &rec);

} // namespace dv::test
