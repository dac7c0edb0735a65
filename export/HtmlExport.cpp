/*
 * Writes the wine table as an HTML page. PrintReport opens the table through the data module and
 * HtmlFile turns it into UTF-8 bytes: a seven-column table with a timestamp below it. PrintReport
 * then asks for a file name, resolves it with ExportFileName, confirms an overwrite, and writes
 * the bytes through QSaveFile. The dataset is released before any dialog appears.
 */
#include "export/HtmlExport.h"

#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "core/NumberFormat.h"
#include "core/TextFormat.h"
#include "data/TableDefs.h"
#include "export/ExportDaMo.h"
#include "platform/db/Dataset.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/Services.h"
#include "platform/shell/System.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace dv::exportlib
{

namespace
{

constexpr int kColumns = 7;
const QString kCrLf = QStringLiteral("\r\n");

// The text is HTML-escaped before it goes into the tag, so Cell("td", "A&B") gives
// "<td>A&amp;B</td>".
QString Cell(const char *tag, const QString &text)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), text.toHtmlEscaped());
}

// The file a typed name means: "~" stands for the home folder, and a name without a folder
// lies in the home folder, where the proposed name lies, never in the folder the program
// happened to be started from.
QString ExportFileName(const QString &typed)
{
    // "~/out.html" becomes the home path plus "/out.html". A bare "out.html" is resolved against
    // the home folder, an absolute path stays as typed, and cleanPath removes "." and ".."
    // segments.
    QString name = typed;
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
        name = QDir::homePath() + name.mid(1);
    return QDir::cleanPath(QDir::home().absoluteFilePath(name));
}

} // namespace

// Exactly seven columns are written. A missing title gives an empty header cell, and each row
// takes the dataset's first seven fields. The loop moves the dataset's cursor from the first
// record to the end.
QByteArray THTMLExport::HtmlFile(dv::db::Dataset &rows, const QStringList &titles,
                                 const QDateTime &stamp)
{
    const QString row = QStringLiteral("<tr align=\"left\" bgcolor=\"White\">");
    QString out;
    out += QStringLiteral("<!DOCTYPE html>") + kCrLf;
    out += QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Dorvane 2000 "
                          "HTML-Export</title></head><body>") +
           kCrLf;
    out += QStringLiteral("<br>") + kCrLf;
    out += QStringLiteral("<table align=\"center\" bgcolor=\"Silver\" cellspacing=\"1\" "
                          "cellpadding=\"1\">") +
           kCrLf;
    out += QStringLiteral("<caption><b>Dorvane 2000 \"Tresquin\" =&gt; HTML-Export</b><br><br>"
                          "</caption>") +
           kCrLf;
    out += row;
    for (int c = 0; c < kColumns; ++c)
        out += Cell("th", titles.value(c));
    out += QStringLiteral("</tr>") + kCrLf;
    for (rows.first(); !rows.eof(); rows.next()) {
        out += row;
        for (int c = 0; c < kColumns; ++c)
            out += Cell("td", rows.field(c)->asString());
        out += QStringLiteral("</tr>") + kCrLf;
    }
    out += QStringLiteral("</table>") + kCrLf;
    out += QStringLiteral("<br>") + kCrLf;
    out += FormatDate(stamp.date()) + QStringLiteral(" [") +
           stamp.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']') + kCrLf;
    out += QStringLiteral("</body></html>") + kCrLf;
    return out.toUtf8();
}

QStringList THTMLExport::ColumnTitles() const
{
    return {Context.Translate(1001, "Name"),
            Context.Translate(13001, "Land"),
            Context.Translate(13002, "Gebiet"),
            Context.Translate(13003, "Lage"),
            Context.Translate(13009, "Jahrgang"),
            Context.Translate(41101, "Menge"),
            StripSeparators(Context.Translate(13022, "Lager-Nr."))};
}

void THTMLExport::PrintReport(const TPrintRequest &request)
{
    if (request.Mode != 1) {
        ModeNotSupported(request.Mode);
        return;
    }
    // This block destroys the dataset as soon as the bytes are built, before the name prompt.
    QByteArray content;
    {
        const std::unique_ptr<dv::db::Dataset> rows =
            Context.DaMo.OpenWineTable(Context.DaMo.HidesFinished());
        content = HtmlFile(*rows, ColumnTitles(), dv::shell::clockService().now());
    }

    QString name = QDir::homePath() + QStringLiteral("/report.html");
    if (!dv::shell::inputQuery(Context.Translate(41702, "Export nach HTML"),
                               Context.Translate(41703, "Dateiname:"), name))
        return;
    // The typed name is trimmed first. A name that is empty after trimming, or a cancelled prompt,
    // ends the export without writing anything.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    name = ExportFileName(name);
    // The confirmation defaults to No. Any answer other than Yes leaves the existing file as it
    // is.
    if (QFileInfo::exists(name) &&
        dv::shell::messageDlg(
            FormatText(
                Context.Translate(40063, "Die Datei \"%s\" besteht bereits... überschreiben?"),
                name),
            dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo, 0,
            dv::shell::MsgButton::No) != dv::shell::MsgResult::Yes)
        return;

    // QSaveFile writes to a temporary file and replaces the target only on commit. If opening, a
    // full write or the commit fails, the target stays unchanged and a UserError naming the file
    // is thrown.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw dv::UserError(FormatText(
            Context.Translate(90219, "Die Datei \"%s\" kann nicht geschrieben werden."), name));
}

} // namespace dv::exportlib
