// Registry scripts come from downloads and from a file the user may edit by hand: any bytes
// must parse without a crash, and whatever parses must survive writing and reading back.
#include "platform/registry/RegScript.h"

#include <cstdint>
#include <cstdlib>

using namespace dv::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const RegScript script =
        parseRegScript(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    RegTree tree;
    applyRegScript(script, tree);
    RegTree again;
    const RegScript back = parseRegScript(writeRegScript(tree));
    applyRegScript(back, again);
    if (!back.errors.isEmpty() || !(again == tree))
        std::abort();
    return 0;
}
