/*
 * Builds sample web-search records and gets their expected stored bytes from a Python script. Each
 * field goes into one JSON object written to the script's standard input, and the hex text the
 * script prints is decoded into the returned bytes.
 */
#include "tests/support/WebSearchOracle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace dv::test
{

TWebSearchRec WebSearchEngine(const QString &lang, const QString &name, const QString &query)
{
    TWebSearchRec rec;
    rec.LangCode = lang;
    rec.Name = name;
    rec.Description = name + QStringLiteral(" Suche");
    rec.HomeURL = QStringLiteral("www.") + name.toLower() + QStringLiteral(".example");
    rec.QueryURL = query;
    rec.FontName = QStringLiteral("Arial");
    rec.FontSize = 9;
    rec.Bold = 1;
    rec.Color = 0x00FF8000;
    return rec;
}

QByteArray WebSearchOracleBytes(const TWebSearchRec &rec)
{
    QJsonObject o;
    o[QStringLiteral("LangCode")] = rec.LangCode;
    o[QStringLiteral("Name")] = rec.Name;
    o[QStringLiteral("Description")] = rec.Description;
    o[QStringLiteral("HomeURL")] = rec.HomeURL;
    o[QStringLiteral("QueryURL")] = rec.QueryURL;
    o[QStringLiteral("FontName")] = rec.FontName;
    o[QStringLiteral("FontSize")] = int(rec.FontSize);
    o[QStringLiteral("Bold")] = int(rec.Bold);
    o[QStringLiteral("Color")] = qint64(rec.Color);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(DV_SOURCE_DIR "/tests/core/test_websearch_record.py")});
    if (!py.waitForStarted(10000))
        return QByteArray();
    py.write(QJsonDocument(o).toJson());
    // Closing the input tells the script that the JSON is complete.
    py.closeWriteChannel();
    py.waitForFinished(30000);
    // fromHex skips characters that are not hex digits, such as a trailing newline, and no output
    // gives empty bytes.
    return QByteArray::fromHex(py.readAllStandardOutput());
}

} // namespace dv::test
