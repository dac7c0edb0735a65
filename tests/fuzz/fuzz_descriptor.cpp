// The structure descriptor is read from a stored stream: no count, length or text in it may make
// the reader read past a record or write past a fixed-size value. What reads must write back to
// the same bytes and read again to the same tables.
#include "data/DbDesc.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer input;
    input.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    input.open(QIODevice::ReadOnly);
    ITblDescList tables;
    try {
        ReadDescriptorTables(input, tables);
    } catch (const EDescriptorError &) {
        return 0;
    }
    QBuffer first;
    first.open(QIODevice::WriteOnly);
    try {
        WriteDescriptorTables(first, tables);
    } catch (const std::range_error &) {
        // A validity check whose field the table lacks, or is too wide, has no stream form.
        return 0;
    }
    ITblDescList again;
    first.close();
    first.open(QIODevice::ReadOnly);
    ReadDescriptorTables(first, again);
    QBuffer second;
    second.open(QIODevice::WriteOnly);
    WriteDescriptorTables(second, again);
    if (second.data() != first.data())
        std::abort();
    return 0;
}
