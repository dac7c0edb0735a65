#include "dialogs/DVPostcode.h"

#include "core/DVLNGClass.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcPostcode, "dorvane.dialogs.postcode")

namespace
{

constexpr int CodeLength = 5;
constexpr int PositionOffset = 5;
constexpr int PositionLength = 6;
constexpr int RecordSize = 13;
// The file is read in blocks of whole records.
constexpr int BlockSize = 315 * RecordSize;
// A position names the byte that lies this far before it.
constexpr qint64 PositionBase = 10;
// No German town name comes near this; a longer run without a zero byte is a damaged file.
constexpr int MaxNameBytes = 255;

// Decimal digits after optional leading blanks; nothing for any other text.
std::optional<qint64> ParsePosition(const char *text)
{
    int i = 0;
    while (i < PositionLength && text[i] == ' ')
        ++i;
    if (i == PositionLength)
        return std::nullopt;
    qint64 value = 0;
    for (; i < PositionLength; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The position text of the first record of the code, or nothing.
std::optional<qint64> FindPosition(QIODevice &file, const QByteArray &code)
{
    for (;;) {
        const QByteArray block = file.read(BlockSize);
        // Bytes at the end that make no whole record are no record.
        const int records = int(block.size()) / RecordSize;
        for (int i = 0; i < records; ++i) {
            const char *record = block.constData() + qsizetype(i) * RecordSize;
            if (std::memcmp(record, code.constData(), CodeLength) != 0)
                continue;
            const std::optional<qint64> position = ParsePosition(record + PositionOffset);
            if (!position)
                qCWarning(lcPostcode) << "position of" << code << "is no number";
            return position;
        }
        if (block.size() < BlockSize)
            return std::nullopt;
    }
}

std::optional<QString> ReadTown(QIODevice &file, qint64 position)
{
    const qint64 start = position - PositionBase;
    if (start < 0 || start >= file.size() || !file.seek(start)) {
        qCWarning(lcPostcode) << "town position" << position << "lies outside the names";
        return std::nullopt;
    }
    const QByteArray bytes = file.read(MaxNameBytes + 1);
    const qsizetype end = bytes.indexOf('\0');
    if (end < 0) {
        qCWarning(lcPostcode) << "town at" << position << "has no end";
        return std::nullopt;
    }
    return DecodeCp1252(bytes.left(end));
}

} // namespace

std::optional<QString> TownOfPostcode(QIODevice &codes, QIODevice &towns, const QString &postcode)
{
    const QByteArray code = EncodeCp1252(postcode.left(CodeLength));
    if (code.size() < CodeLength)
        return std::nullopt;
    const std::optional<qint64> position = FindPosition(codes, code);
    if (!position)
        return std::nullopt;
    return ReadTown(towns, *position);
}

std::optional<QString> TownOfPostcode(const QString &folder, const QString &postcode)
{
    QFile codes(folder + QLatin1String(PostcodeFileName));
    if (!codes.open(QIODevice::ReadOnly))
        return std::nullopt; // no postcode files: nothing to look up
    QFile towns(folder + QLatin1String(PostcodeTownFileName));
    if (!towns.open(QIODevice::ReadOnly)) {
        qCWarning(lcPostcode) << "cannot read" << towns.fileName();
        return std::nullopt;
    }
    return TownOfPostcode(codes, towns, postcode);
}
