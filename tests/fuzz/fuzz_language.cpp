// Language files come from translators and downloads: any bytes must load without a crash, and
// every translated text must fill its template safely whatever "%" codes it holds.
#include "core/DVLNGClass.h"
#include "core/TextFormat.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Languages are found by scanning a folder, so the bytes go into a file of their own in a
    // fresh temporary folder.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    {
        // The file closes at the end of this block, so its bytes are on disk before TDVLanguage
        // scans the folder.
        QFile f(dir.filePath(QStringLiteral("Fuzz.lng")));
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    TDVLanguage lng(dir.path() + QLatin1Char('/'));
    // The folder holds exactly one .lng file, so any other count means the scan lost or invented a
    // language.
    if (lng.FileCount != 1 || lng.Languages.size() != 1)
        std::abort();
    lng.LoadLanguage(QStringLiteral("Fuzz.lng"));
    // Whatever the header holds, the filter must end up two characters long and the help file and
    // description no longer than HeaderCapacity.
    if (lng.Filter.size() != 2 || lng.HelpFile.size() > TDVLanguage::HeaderCapacity ||
        lng.Description.size() > TDVLanguage::HeaderCapacity)
        std::abort();

    // A string, two integers and a double, so "%s", "%d" and "%f" codes in a translation each meet
    // a matching argument.
    const QVariantList args{QStringLiteral("Wein"), 12, 3.5, -7};
    for (const QString &line : std::as_const(lng.Texts)) {
        // Only lines of the form number=text are translated. Without '=' the index is -1 and
        // left(-1) returns the whole line, so a bare "12" converts but is still skipped by the eq
        // test.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        bool isId = false;
        const int id = line.left(eq).toInt(&isId);
        if (eq < 0 || !isId)
            continue;
        FormatText(lng.Translate(id, QStringLiteral("%s: %d von %f")), args);
    }
    // The raw bytes are also used directly as a template, once with arguments and once with none,
    // so "%" codes that find no argument are run too.
    FormatText(DecodeLegacyText(bytes), args);
    FormatText(DecodeLegacyText(bytes), QVariantList());
    return 0;
}
