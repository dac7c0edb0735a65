// The folio script of the handheld export: the cellar's own wines as a list in three sort
// orders (name, vintage, drinking maturity) with a footer line and a detail popup per wine,
// in the text form that the folio compiler (mktlinfo/FolioCompiler.h) reads.
//
// The script is the 76 lines of Template() with some of them filled in, one row per wine and
// sort order in the list "wine", and the footer and popup text resources and their links at
// the end. Every text goes through FolioQuote, so a quote, backslash or tab in a wine's name
// cannot break the script. Runs without a window: the export window gives the database and the
// settings and shows the steps, the progress and the wines whose row failed.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace dv::palm
{

// The name the handheld database is known by: the compiler's database name, the title lines.
inline constexpr char EditionTitle[] = "Dorvane 2000 'Brascot'";

struct TFolioSettings {
    bool HideHidden = false; // View value NoneBottleLeft: wines marked drunk up stay out
    QString TempUnit = QStringLiteral("°C");
    QString LanguageCode = QStringLiteral("DE");
    QString Website;     // the language file's web address, without "http://"
    QString FileVersion; // of the library
    QString Notice;      // the maker's notice
    QDateTime Now;
    // The language text of an id, or the German default.
    std::function<QString(int, const QString &)> Translate;
};

class TFolioScript
{
public:
    TFolioScript(dv::db::Database &db, TFolioSettings settings);

    // Reads the wines and the lookups and returns the script's lines. A wine whose row cannot
    // be built is left out of that sort order and reported through OnRowFailed; any other
    // failure (the database, the lookups) is thrown.
    QStringList Build();

    // The step now running: 42906 reading the wines, 42907 the detail resources.
    std::function<void(int textId, const QString &defaultText)> OnStep;
    // Position and maximum of the progress bar (maximum: five times the number of wines).
    std::function<void(int position, int maximum)> OnProgress;
    std::function<void(const QString &wineName)> OnRowFailed;

    int WineCount() const { return m_wineCount; }

    // The 76 template lines, before they are filled in.
    static QStringList Template();

private:
    using Lookup = QHash<qint64, QString>;
    QString Text(int id, const char *germanDefault) const;
    void AddDetailResources(const dv::db::Dataset &wine, QStringList &footers,
                            QStringList &popups) const;
    QString PriceText(const dv::db::Dataset &wine) const;
    void FillTemplate(QStringList &script) const;

    dv::db::Database &m_db;
    TFolioSettings m_settings;
    Lookup m_grapes, m_countries, m_regions, m_kinds, m_addresses;
    int m_wineCount = 0;
};

} // namespace dv::palm
