// Readmes in rich text come from the update server: any bytes must be read without a crash,
// and the runs must be joined wherever their looks are the same.
#include "update/RtfText.h"

#include <cstdint>
#include <cstdlib>

using namespace dv::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<RtfRun> runs = ReadRtf(bytes);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].text.isEmpty())
            std::abort();
        if (i > 0 && runs[i].bold == runs[i - 1].bold && runs[i].italic == runs[i - 1].italic &&
            runs[i].underline == runs[i - 1].underline)
            std::abort();
    }
    if (RtfPlainText(runs).size() > bytes.size())
        std::abort();
    return 0;
}
