/*
 * Loads and saves the user's Setup settings in the current user's registry. LoadFromRegistry
 * writes the defaults first when the key is missing, then overwrites each field only where a value
 * of the expected kind exists, and finally forces index and length rules. SaveToRegistry builds
 * the value list with RegistryValues and writes it through WriteTo inside one modification of the
 * registry file. Callers that bundle several keys into one change take RegistryValues before the
 * change and call WriteTo inside it.
 */
#include "core/SetupPara.h"

#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/TextFormat.h"

#include "platform/registry/RegKey.h"
#include "platform/registry/RegistryFile.h"
#include "platform/shell/Prompter.h"

#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>

using dv::registry::RegistryError;
using dv::registry::RegistryFile;
using dv::registry::RegKey;
using dv::registry::RegTree;
using dv::registry::RegValue;
using dv::registry::Root;

Q_LOGGING_CATEGORY(lcSetup, "dorvane.core.setup")

namespace
{

const QString SetupKey = QStringLiteral("Setup");

// Texts no longer than capacity are returned unchanged.
QString cut(const QString &text, int capacity)
{
    return text.left(capacity);
}

// Eight bytes: List in bytes 0 to 3 and Heading in bytes 4 to 7, both little-endian; readColors
// reads the same layout.
QByteArray colorBytes(const TColorPair &pair)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(pair.List, bytes.data());
    qToLittleEndian<quint32>(pair.Heading, bytes.data() + 4);
    return bytes;
}

} // namespace

TSetupPara::TSetupPara(const QString &progDir)
{
    ItemsValuation = QStringLiteral("Morlani|Gambero Rosso|Vinum");
    PathLabel = progDir + QStringLiteral("Etiketten");
    PathImport = progDir + QStringLiteral("Import");
    PathExport = progDir + QStringLiteral("Export");
    PathDBData = progDir + QStringLiteral("Data");
    // The second data path starts equal to the database folder.
    PathTk95 = PathDBData;
    PathBackup = progDir + QStringLiteral("Data/Backup");
    PathNetFile = GetTempDir();
    ProxyAddr = QStringLiteral("127.0.0.1");
    LNGFile = QStringLiteral("Deutsch");
    ShowNewStyle = QString::fromLatin1(DefaultShowNewStyle);
    // Going through SetTempUnit keeps DefSetCelsius and TempUnit consistent from the start.
    SetTempUnit(true);
}

TSetupPara::TSetupPara() : TSetupPara(ProgDir) {}

void TSetupPara::SetTempUnit(bool celsius)
{
    DefSetCelsius = celsius;
    TempUnit = celsius ? QStringLiteral("°C") : QStringLiteral("°F");
}

bool TSetupPara::LoadFromRegistry()
{
    const QString path = ProgramSubkey(SetupKey);
    bool saved = true;
    // Writing the defaults first makes sure the read-only open below finds the key; `saved` keeps
    // the result of that save.
    if (!RegKey::keyExists(Root::CurrentUser, path))
        saved = SaveToRegistry();

    const RegKey key = RegKey::open(Root::CurrentUser, path, RegKey::Mode::ReadOnly);
    auto readBool = [&](const char *name, bool &field) {
        // Each reader leaves the field at its default when the value is absent; texts are also cut
        // to TextCapacity.
        if (auto v = key.readBool(QLatin1String(name)))
            field = *v;
    };
    auto readText = [&](const char *name, QString &field) {
        if (auto v = key.readString(QLatin1String(name)))
            field = cut(*v, TextCapacity);
    };
    auto readInt = [&](const char *name, int &field) {
        if (auto v = key.readInteger(QLatin1String(name)))
            field = *v;
    };
    auto readColors = [&](const char *name, TColorPair &field) {
        // Exactly two little-endian colours; a block of another size is not ours.
        const auto v = key.readBinary(QLatin1String(name));
        if (v && v->size() == 8) {
            field.List = qFromLittleEndian<quint32>(v->constData());
            field.Heading = qFromLittleEndian<quint32>(v->constData() + 4);
        }
    };

    readBool("ShowQuickTip", ShowQuickTip);
    readBool("ShowQuotes", ShowQuotes);
    readBool("ShowMinAccount", ShowMinAccount);
    readBool("AskOnDelete", AskOnDelete);
    readBool("AskOnChange", AskOnChange);
    readBool("AskOnDuplicate", AskOnDuplicate);
    readBool("AskOnFormClose", AskOnFormClose);
    readBool("ShowDBService", ShowDBService);
    readBool("ShowDuplStock", ShowDuplStock);
    readBool("DefSetEmty", DefSetEmty);
    readBool("DefSetMSWheel", DefSetMSWheel);
    readBool("DefSetCuvora", DefSetCuvora);
    // The Celsius flag is applied through SetTempUnit, so TempUnit follows it.
    if (auto celsius = key.readBool(QStringLiteral("DefSetCelsius")))
        SetTempUnit(*celsius);
    readText("ItemsValuation", ItemsValuation);
    readText("PathLabel", PathLabel);
    readText("PathDBData", PathDBData);
    readText("PathTk95", PathTk95);
    readText("PathImport", PathImport);
    readText("PathExport", PathExport);
    readText("PathBackup", PathBackup);
    readText("PathNetFile", PathNetFile);
    readText("LNGFile", LNGFile);
    readText("ProxyAddr", ProxyAddr);
    readText("ProxyUser", ProxyUser);
    // The password is stored encoded and decoded here before it is cut.
    if (auto v = key.readString(QStringLiteral("ProxyPWD")))
        ProxyPWD = cut(StoredToPassword(*v), TextCapacity);
    // The port is stored as text; a text that is no number gives 0, not the default 80.
    if (auto v = key.readString(QStringLiteral("ProxyPort"))) {
        bool ok = false;
        const int port = v->toInt(&ok);
        ProxyPort = ok ? port : 0;
    }
    readInt("ProxyEnabled", ProxyEnabled);
    readInt("ItemsVintage", ItemsVintage);
    readInt("DefCurrency", DefCurrency);
    readInt("ItemsTk95", ItemsTk95);
    readInt("DefMostItem", DefMostItem);
    readInt("DefSortBy", DefSortBy);
    // Longer style texts are cut to their six positions.
    if (auto v = key.readString(QStringLiteral("ShowNewStyle")))
        ShowNewStyle = v->left(6);
    readColors("cColor1", cColor1);
    readColors("cColor2", cColor2);
    readColors("cColor3", cColor3);
    readColors("cColor4", cColor4);

    // Values used as indexes are checked here, so that no reader indexes past a table.
    if (DefSortBy < 0 || DefSortBy >= SortViewCount)
        DefSortBy = 0;
    if (DefMostItem < 0 || DefMostItem >= MustWeightCount)
        DefMostItem = 0;
    if (DefCurrency < 0)
        DefCurrency = 0;
    // The year lists hold ItemsVintage + 1 years: a value beyond what the settings dialog offers
    // (8 to 40) would fill them for ever; the fields accept no year beyond 40 ahead anyway.
    ItemsVintage = std::clamp(ItemsVintage, 0, MaxItemsVintage);
    // Positions 1 to 4 are read by the windows: a shorter text takes the missing ones from
    // the default.
    if (ShowNewStyle.size() < 6)
        ShowNewStyle += QString::fromLatin1(DefaultShowNewStyle).mid(ShowNewStyle.size());
    return saved;
}

// The registry layer's reason is English and names system calls: it goes to the log, the user
// reads the program's own text of the error.
void TSetupPara::ReportSaveError(const RegistryError &error)
{
    // noquote keeps Qt from adding quotes around the message in the log.
    qCWarning(lcSetup).noquote() << "saving the settings failed:" << error.message();
    dv::shell::messageDlg(FormatText(QStringLiteral("Fehler beim Zugriff auf die "
                                                    "Registrierungsdatenbank:\r\n%s!"),
                                     dv::ErrorText(error)),
                          dv::shell::MsgIcon::Information, dv::shell::kOk);
}

QList<RegValue> TSetupPara::RegistryValues() const
{
    QList<RegValue> values;
    // Booleans are written as the integers 1 and 0.
    auto boolean = [&](const char *name, bool v) {
        values.append(RegValue::integer(QLatin1String(name), v ? 1 : 0));
    };
    auto text = [&](const char *name, const QString &v) {
        values.append(RegValue::string(QLatin1String(name), v));
    };
    auto integer = [&](const char *name, int v) {
        // The cast to quint32 maps a negative int onto its 32-bit pattern: -1 is written as
        // 4294967295.
        values.append(RegValue::integer(QLatin1String(name), static_cast<quint32>(v)));
    };
    auto colors = [&](const char *name, const TColorPair &v) {
        values.append(RegValue::binary(QLatin1String(name), colorBytes(v)));
    };
    boolean("ShowQuickTip", ShowQuickTip);
    boolean("ShowQuotes", ShowQuotes);
    boolean("ShowMinAccount", ShowMinAccount);
    boolean("AskOnDelete", AskOnDelete);
    boolean("AskOnChange", AskOnChange);
    boolean("AskOnDuplicate", AskOnDuplicate);
    boolean("AskOnFormClose", AskOnFormClose);
    boolean("ShowDBService", ShowDBService);
    boolean("ShowDuplStock", ShowDuplStock);
    boolean("DefSetEmty", DefSetEmty);
    boolean("DefSetCuvora", DefSetCuvora);
    boolean("DefSetCelsius", DefSetCelsius);
    boolean("DefSetMSWheel", DefSetMSWheel);
    text("ItemsValuation", ItemsValuation);
    text("PathLabel", PathLabel);
    text("PathImport", PathImport);
    text("PathExport", PathExport);
    text("PathDBData", PathDBData);
    text("PathBackup", PathBackup);
    text("LNGFile", LNGFile);
    text("ShowNewStyle", ShowNewStyle);
    text("ProxyAddr", ProxyAddr);
    // The port is written as text, matching the text read in LoadFromRegistry.
    text("ProxyPort", QString::number(ProxyPort));
    text("ProxyUser", ProxyUser);
    // Only the encoded form of the proxy password reaches the registry.
    text("ProxyPWD", PasswordToStored(ProxyPWD));
    integer("ProxyEnabled", ProxyEnabled);
    integer("ItemsVintage", ItemsVintage);
    integer("DefCurrency", DefCurrency);
    integer("DefMostItem", DefMostItem);
    colors("cColor1", cColor1);
    colors("cColor2", cColor2);
    colors("cColor3", cColor3);
    colors("cColor4", cColor4);
    return values;
}

void TSetupPara::WriteTo(RegTree &tree, const QList<RegValue> &values)
{
    const QString path = ProgramSubkey(SetupKey);
    // The key is ensured before any value is set, so a user without a Setup key gets it created in
    // the same change.
    tree.ensureKey(Root::CurrentUser, path);
    for (const RegValue &v : values)
        tree.setValue(Root::CurrentUser, path, v);
}

bool TSetupPara::SaveToRegistry()
{
    const QList<RegValue> values = RegistryValues();
    try {
        // One change of the file: either every value is written or none.
        RegistryFile::forUser()->modify([&](RegTree &tree) {
            WriteTo(tree, values);
            return true;
        });
    } catch (const RegistryError &e) {
        ReportSaveError(e);
        return false;
    }
    return true;
}
