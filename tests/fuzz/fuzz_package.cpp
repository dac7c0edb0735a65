// Packages come from the update server: any bytes must be read without a crash, every member
// the reader reports must lie inside the package, and the target check of their names must
// hold for whatever they are.
#include "update/Package.h"

#include <cstdint>
#include <cstdlib>

using namespace dv::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PackageContents contents = ReadPackage(bytes);
    if (contents.error != PackageError::None && !contents.members.isEmpty())
        std::abort();
    for (const PackageMember &m : contents.members) {
        if (m.name.isEmpty() || m.offset < 0 || m.size < 0 || m.offset > bytes.size() ||
            m.size > bytes.size() - m.offset)
            std::abort();
    }
    // Names are judged against a folder that does not exist: nothing is written, nothing is
    // allowed.
    const UnpackResult check = CheckPackage(bytes, QStringLiteral("/nonexistent-dv-fuzz/pkg"),
                                            {QStringLiteral("/nonexistent-dv-fuzz")});
    if (!contents.members.isEmpty() && check.status == UnpackResult::Status::Unpacked)
        std::abort();
    return 0;
}
