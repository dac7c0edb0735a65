// The workbook reader takes any file the user picks: no record, length, count, position or
// container chain in it may make it read out of bounds, allocate without limit, loop or crash.
// Every event is connected and every sheet read, so that all decoders run; record errors are
// answered with "go on" so that the reader meets as many records as possible.
#include "exchange/ExcelMask.h"
#include "exchange/XLSRead.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

QString inputPath()
{
    static const QString path = [] {
        const QByteArray tmp = qgetenv("TMPDIR");
        const QString dir = tmp.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(tmp);
        return dir + QStringLiteral("/fuzz_xlsread_%1.xls").arg(getpid());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(inputPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TXLSRead r;
    r.FileName = inputPath();
    r.ErrorLevel = (size % 2) ? xelMessage : xelIgnore;
    r.ErrorPrompt = [](const QString &, TXLSErrorButtons) { return true; };
    qint64 sink = 0;
    r.OnProgress = [&](TXLSRead *, int v) {
        if (v < 0 || v > 100)
            abort();
    };
    r.OnRecord = [&](TXLSRead *, quint16 id, int length, const quint8 *d) {
        if (length > 0)
            sink += qint64(d[0]) + d[length - 1] + id;
    };
    r.OnUnhandled = r.OnRecord;
    r.OnBlankCell = [&](TXLSRead *, int c, int row, int xf) { sink += qint64(c) + row + xf; };
    r.OnBoolCell = [&](TXLSRead *, int c, int row, int, bool v, bool) {
        sink += qint64(c) + row + v;
    };
    r.OnNumberCell = [&](TXLSRead *, int c, int, int, double, bool) { sink += c; };
    r.OnDateTimeCell = r.OnNumberCell;
    r.OnStringCell = [&](TXLSRead *, int, int, int, const QString &v, bool) { sink += v.size(); };
    r.OnRichCell = [&](TXLSRead *, int, int, int, const QString &v, PRecREFormatArray f) {
        sink += v.size() + (f ? f->size() : 0);
    };
    r.OnFormulaCell = [&](TXLSRead *, int, int, const QString &text) { sink += text.size(); };
    r.OnCol = [&](TXLSRead *, int a, int b, int c, int d) { sink += qint64(a) + b + c + d; };
    r.OnRow = [&](TXLSRead *, int a, int b, int c, int d, int e) {
        sink += qint64(a) + b + c + d + e;
    };
    r.OnSheet = [&](TXLSRead *, const QString &name, int, bool &readIt) {
        sink += name.size();
        readIt = true;
    };
    r.OnDimension = [&](TXLSRead *x) { sink += qint64(x->LastRow()) + x->LastCol(); };
    try {
        r.Read();
    } catch (const EXLSRead &) {
    }
    for (const TXLSFont &f : r.Fonts())
        sink += f.Name.size();

    // The format parser gets the same bytes as a format text.
    try {
        TExcelMask m(QString::fromLatin1(reinterpret_cast<const char *>(data),
                                         qsizetype(std::min<size_t>(size, 300))));
        sink += m.IsDateTime();
    } catch (const EExcelMask &) {
    }
    return sink == -1;
}
