// The postcode files come with the installation and its updates and may be damaged: any bytes
// must give a town or nothing, never a read outside the files. The input is the postcode
// records, a line "--", then the town names; the first five bytes are looked up.
#include "dialogs/DVPostcode.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray codes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray towns;
    if (const qsizetype split = codes.indexOf("\n--\n"); split >= 0) {
        towns = codes.mid(split + 4);
        codes.truncate(split);
    }
    QBuffer codeDevice(&codes);
    QBuffer townDevice(&towns);
    if (!codeDevice.open(QIODevice::ReadOnly) || !townDevice.open(QIODevice::ReadOnly))
        return 0;
    const QString postcode = QString::fromLatin1(codes.left(5));
    const std::optional<QString> town = TownOfPostcode(codeDevice, townDevice, postcode);
    // A town is a run of the name file before a zero byte.
    if (town && town->size() > towns.size())
        std::abort();
    return 0;
}
