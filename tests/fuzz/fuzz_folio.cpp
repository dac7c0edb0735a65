// The folio compiler reads whatever script file it is given: any bytes must end in a database
// or in an error that names its line, never in a crash.
#include "core/DVLNGClass.h"
#include "palm/mktlinfo/FolioCompiler.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto objects = dv::palm::ParseFolio(DecodeLegacyText(bytes), error);
    if (!objects) {
        if (!error.startsWith(QLatin1String("Zeile ")))
            std::abort();
        return 0;
    }
    const auto pdb = dv::palm::BuildPdb(*objects, {QStringLiteral("Fuzz"), 0, {}}, error);
    if (pdb && pdb->size() < dv::palm::PdbHeaderSize + 8 * objects->size() + 2)
        std::abort();
    if (!pdb && error.isEmpty())
        std::abort();
    return 0;
}
