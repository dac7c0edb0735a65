// The file-version reader opens any file it is given: no header, offset or size in it may
// make the reader read out of bounds or allocate without limit.
#include "platform/version/VersionBlock.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    dv::version::readVersionBlockFromBytes(bytes);
    dv::version::parseVersionBlock(bytes);
    return 0;
}
