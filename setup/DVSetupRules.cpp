/*
 * Holds the rules the settings dialog applies to its values: the new-style flag string, the three
 * rating names, the proxy port, the language list and the currency lines. TSearchTable keeps the
 * web-search engines together with the registry value name each was read under (StoredName) and
 * its name at that time (LoadedName). ValueName uses the stored name until the engine is renamed.
 * WriteTo removes values that are gone and rewrites the rest. Saved must follow each successful
 * write so that the written names become the stored ones.
 */
#include "setup/DVSetupRules.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/NumberFormat.h"
#include "platform/registry/RegTree.h"

#include <QSet>

namespace dv::setup
{

using dv::registry::RegTree;
using dv::registry::RegValue;
using dv::registry::Root;

namespace
{
const QString GermanName = QStringLiteral("Deutsch");
const QString NewEntryName = QStringLiteral("Neu");
} // namespace

// {true, false, true, false} gives "1010" plus "00", that is "101000".
QString ComposeNewStyle(const std::array<bool, 4> &boxes)
{
    QString style;
    for (const bool ticked : boxes)
        style += ticked ? QLatin1Char('1') : QLatin1Char('0');
    return style + QStringLiteral("00");
}

// `position` starts at 1. Any digit from 1 to 9 counts as ticked. "0", any other character, or a
// position past the end counts as not ticked.
bool NewStyleTicked(const QString &showNewStyle, int position)
{
    if (position < 1 || position > showNewStyle.size())
        return false;
    const QChar c = showNewStyle.at(position - 1);
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

std::array<QString, 3> SplitValuation(const QString &itemsValuation)
{
    std::array<QString, 3> names;
    for (int i = 0; i < 3; ++i)
        names[size_t(i)] = GetToken(itemsValuation, QLatin1Char('|'), i);
    return names;
}

QString JoinValuation(const std::array<QString, 3> &names)
{
    QString joined;
    for (const QString &name : names)
        joined += RemoveChar(QLatin1Char('|'), name) + QLatin1Char('|');
    return joined;
}

int ProxyPortFromText(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // " 8080 " gives 8080. "0", "65536" and "" give 80.
    return ok && port >= 1 && port <= 65535 ? port : 80;
}

std::vector<TLanguageLine> LanguageLines(const TDVLanguage &language)
{
    // The German line always comes first. For the other lines the file name follows the first '='.
    // A line without '=' gets indexOf -1 and so keeps the whole line as its file name.
    std::vector<TLanguageLine> lines{{GermanName, GermanName}};
    for (const QString &line : language.Languages)
        lines.push_back({line, line.mid(line.indexOf(QLatin1Char('=')) + 1)});
    return lines;
}

int LanguageLineOf(const std::vector<TLanguageLine> &lines, const QString &fileName)
{
    // Starts at 1, so only the lines read from the language file are compared, ignoring case. No
    // match gives 0.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return int(i);
    return 0;
}

QString LanguageInfo(const TDVLanguage &language, const QString &caption)
{
    return caption + QStringLiteral(": \n") + language.Description + QStringLiteral(" (") +
           language.Filter + QStringLiteral(") - V") + language.Release + QStringLiteral(" (") +
           language.Date + QStringLiteral(") - ") + language.HelpFile;
}

QString CurrencyName(const QString &line)
{
    return GetToken(line, QLatin1Char('='), 0);
}

QString CurrencySymbol(const QString &line)
{
    return GetToken(line, QLatin1Char('='), 1);
}

QString CurrencyRateText(const QString &line)
{
    return GetToken(line, QLatin1Char('='), 2);
}

QString CurrencyLineWithRate(const QString &line, const QString &rate)
{
    // The rate is trimmed, so "Dollar=$=1,1" with " 1.08 " becomes "Dollar=$=1.08".
    return CurrencyName(line) + QLatin1Char('=') + CurrencySymbol(line) + QLatin1Char('=') +
           rate.trimmed();
}

QString RateDisplayText(const QString &rate)
{
    // A rate that does not parse is shown as typed. A comma is read as a decimal point, so "1,5"
    // is shown as 1.5 with at least two decimals.
    if (!ParseCurrencyRate(rate))
        return rate;
    // Shown with up to six decimals, as stored and as read.
    return FormatFloat(
        QStringLiteral("#0.00####"),
        QString(rate).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
}

// --- TSearchTable ----------------------------------------------------------------------------

void TSearchTable::Load()
{
    m_entries.clear();
    // A new load forgets engines removed since the last write.
    m_removed.clear();
    for (TStoredWebSearch &stored : ReadWebSearchValues())
        m_entries.push_back({stored.Rec, stored.ValueName, stored.Rec.Name});
}

std::vector<int> TSearchTable::IndexesOf(const QString &langCode) const
{
    std::vector<int> indexes;
    for (int i = 0; i < Count(); ++i)
        if (At(i).LangCode == langCode)
            indexes.push_back(i);
    return indexes;
}

QString TSearchTable::ValueName(int index) const
{
    const Entry &e = m_entries[size_t(index)];
    // A new engine has no stored name and a renamed one differs from LoadedName; both are written
    // under their current name.
    return !e.StoredName.isEmpty() && e.Rec.Name == e.LoadedName ? e.StoredName : e.Rec.Name;
}

bool TSearchTable::NameTaken(const QString &name, int except) const
{
    for (int i = 0; i < Count(); ++i)
        if (i != except && ValueName(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TSearchTable::Add(const QString &langCode, int fontSize)
{
    if (!CanAdd())
        return -1;
    QString name = NewEntryName;
    // The first free name is taken: "Neu", then "Neu 2", "Neu 3", compared without case.
    for (int n = 2; NameTaken(name); ++n)
        name = NewEntryName + QLatin1Char(' ') + QString::number(n);
    Entry e;
    e.Rec.LangCode = langCode;
    e.Rec.Name = name;
    e.Rec.FontName = QStringLiteral("Arial");
    // The font size is clamped to 0..255 to fit quint8.
    e.Rec.FontSize = quint8(std::clamp(fontSize, 0, 255));
    e.Rec.Bold = 0;
    e.Rec.Color = 0;
    m_entries.push_back(e);
    return Count() - 1;
}

void TSearchTable::Remove(int index)
{
    if (!IsIndex(index))
        return;
    const QString stored = m_entries[size_t(index)].StoredName;
    // Only an engine read from or written to the registry has a value to remove.
    if (!stored.isEmpty())
        m_removed.append(stored);
    m_entries.erase(m_entries.begin() + index);
}

std::optional<int> TSearchTable::FindBadName() const
{
    // From the end: engines added or renamed lately are the likelier culprits.
    for (int i = Count() - 1; i >= 0; --i)
        if (ValueName(i).trimmed().isEmpty() || NameTaken(ValueName(i), i))
            return i;
    return std::nullopt;
}

void TSearchTable::WriteTo(RegTree &tree) const
{
    const QString path = ProgramSubkey(QStringLiteral("WebSearch"));
    QSet<QString> written;
    for (int i = 0; i < Count(); ++i)
        written.insert(ValueName(i).toLower());
    // Every stored name is a removal candidate. With "Alpha" renamed to "Beta", "Alpha" is removed
    // and "Beta" is set, while an unchanged "Gamma" is only rewritten.
    QStringList gone = m_removed;
    for (const Entry &e : m_entries)
        if (!e.StoredName.isEmpty())
            gone.append(e.StoredName);
    // A value that is written again keeps its place in the key, and so the engines their order.
    for (const QString &name : std::as_const(gone))
        if (!written.contains(name.toLower()))
            tree.removeValue(Root::CurrentUser, path, name);
    for (int i = 0; i < Count(); ++i)
        tree.setValue(Root::CurrentUser, path,
                      RegValue::binary(ValueName(i), WebSearchRecToBytes(At(i))));
}

void TSearchTable::Saved()
{
    m_removed.clear();
    for (int i = 0; i < Count(); ++i) {
        m_entries[size_t(i)].StoredName = ValueName(i);
        m_entries[size_t(i)].LoadedName = At(i).Name;
    }
}

} // namespace dv::setup
