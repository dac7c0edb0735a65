// The update list comes from the update server: any bytes must be read without a crash, every
// value must be cut to its capacity, every section listed once, and the list's version, an
// entry's size and digest read as a number, bytes or nothing.
#include "update/UpdateList.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace dv::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<TUpdateSection> entries = ReadUpdateEntries(bytes, QStringLiteral("/db/Data/"));
    if (ReadListVersion(bytes) < -1)
        std::abort();
    QSet<QString> names;
    for (const TUpdateSection &e : entries) {
        const TUpdateInfo &i = e.Info;
        for (const QString *v : {&i.SaveAsPath, &i.UpdateURL, &i.WhileDownShow, &i.ReadmeUpdate,
                                 &i.ReadmeNoUpdate, &i.RegVersionVal, &i.RegVersionName, &i.Sha256})
            if (v->size() > UpdateValueCapacity)
                std::abort();
        if (i.SaveAsPath.contains(QLatin1Char('\\')) || i.SaveAsPath.contains(QLatin1String("//")))
            std::abort();
        const QString folded = e.Name.toLower();
        if (names.contains(folded))
            std::abort();
        names.insert(folded);
        IsVersionOlder(i.RegVersionVal, i.RegVersionName);
        if (i.Size.size() > UpdateValueCapacity || i.FileSize() < -1 ||
            !(i.Digest().isEmpty() || i.Digest().size() == 32))
            std::abort();
    }
    return 0;
}
