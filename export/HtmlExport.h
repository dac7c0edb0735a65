// The HTML export: the user's own wines as one table in a file the user names (name, country,
// region, site, vintage, stock and storage number, ordered by name), with a heading and the
// date and time of the export. It is the layout the assistant routes as "HTML".
//
// The column titles come from the language file and go only into the file, HTML-escaped like
// every value; the rows (TDaMo::OpenWineTable) have fixed column names. The file is UTF-8 and says
// so. Hidden wines are left out exactly when the assistant's hidden-wine filter is what QWein
// shows.
#pragma once

#include "export/ReportLayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace dv::db
{
class Dataset;
}

namespace dv::exportlib
{

class THTMLExport : public TReportLayout
{
public:
    using TReportLayout::TReportLayout;
    void PrintReport(const TPrintRequest &request) override;

    // The file for the rows of TDaMo::OpenWineTable, headed by `titles` (one per column),
    // stamped with `stamp`.
    static QByteArray HtmlFile(dv::db::Dataset &rows, const QStringList &titles,
                               const QDateTime &stamp);
    // The column titles in the loaded language.
    QStringList ColumnTitles() const;
};

} // namespace dv::exportlib
