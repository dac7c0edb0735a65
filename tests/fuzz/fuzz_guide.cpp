// The pocket guide's four files come with the user's own copy of the guide: no offset, length or
// entry number in them may make the reader read outside a file, and a search or a step over any
// bytes ends with nothing or with one entry of the files.
//
// Input: three 16-bit little-endian sizes of WTk95.MB, WTk95.VL and WTk95.PX, then their bytes
// in this order; what follows is WTk95.DB. Sizes past the input's end take what is there.
#include "exchange/DVTamsk95Reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray parts[4];
    qsizetype pos = std::min<qsizetype>(6, input.size());
    for (int i = 0; i < 3; ++i) {
        const qsizetype length =
            2 * i + 2 <= input.size() ? qFromLittleEndian<quint16>(input.constData() + 2 * i) : 0;
        parts[i] = input.mid(pos, length);
        pos += parts[i].size();
    }
    parts[3] = input.mid(pos);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const char *names[] = {"WTk95.MB", "WTk95.VL", "WTk95.PX", "WTk95.DB"};
    const TPocketGuide guide(dir.path());
    for (int i = 0; i < 4; ++i)
        if (!write(guide.FilePath(names[i]), parts[i]))
            return 0;
    check(guide.MissingFile().isEmpty());

    const qsizetype keys = std::min<qsizetype>(parts[0].size() / TPocketGuide::KeyRecordSize,
                                               TPocketGuide::MaxEntries);
    const qsizetype entries = std::min<qsizetype>(parts[2].size() / TPocketGuide::EntryRecordSize,
                                                  TPocketGuide::MaxEntries + 1) -
                              1;
    const auto checkEntry = [&](int length, int n, const QByteArray &title,
                                const QByteArray &text) {
        if (length == 0)
            return;
        check(n >= 0 && n < entries);
        check(title.size() <= 255 && text.size() == length && length <= 2 * 65535);
        check(title.size() + text.size() <= 2 * parts[3].size());
        DosToAnsiTitle(title);
        DosToAnsiText(text);
    };

    for (const QString &term :
         {QStringLiteral("1."), QStringLiteral("riesling"), QStringLiteral("Müller"),
          QStringLiteral("0"), QStringLiteral("zz"), QString::fromLatin1(parts[1].left(12))}) {
        bool found = false;
        const int n = guide.FindGuideKey(GuideTermKey(term), found);
        check(n >= -1 && n < keys);
        check(!found || n >= 0);
        QByteArray title, text;
        int entry = -1;
        const int length = guide.LookupGuide(term, title, text, entry, found);
        checkEntry(length, entry, title, text);
    }
    for (int n : {-1, 0, 1, 2, 3, int(entries) - 1, int(entries), 40000}) {
        QByteArray title, text;
        int entry = n;
        const int length = guide.ReadGuideEntry(entry, title, text);
        checkEntry(length, entry, title, text);
    }
    check(NormalizeGuideKey(input).size() <= input.size());
    return 0;
}
