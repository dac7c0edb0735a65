/*
 * Converts table descriptors between three forms: a little-endian binary descriptor stream, the
 * in-memory ITblDesc arrays, and the engine's TableDef. Each record kind's layout is written once
 * as a Transfer template that both RecordOut and RecordIn run, so writing and reading follow the
 * same item order. A stream holds a table count, then per table its name and type and five counted
 * groups (fields, indexes, validity checks, options, referential-integrity rules), each record led
 * by its 16-bit length. DescFromTableDef derives offsets, key lengths and validity checks from a
 * definition, and BuildDef turns descriptor arrays back into a definition, skipping index and
 * check entries marked crDROP.
 */
#include "data/DbDesc.h"

#include "core/DVLNGClass.h"
#include "data/TableDefs.h"
#include "platform/db/Error.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QtEndian>

#include <bit>
#include <cstring>

using dv::db::EngineError;
using dv::db::FieldDef;
using dv::db::FieldType;
using dv::db::IndexDef;
using dv::db::TableDef;

namespace
{

// --- Little-endian records ---------------------------------------------------------------------
//
// Each record kind is described once, by a Transfer routine that names its items in stream
// order; RecordOut writes the items of a record, RecordIn reads them back. Both stop at the
// first item beyond its limit: the writer with a range error, the reader with EDescriptorError.

class RecordOut
{
public:
    void Byte(quint8 v) { m_bytes.append(char(v)); }
    // Takes a reference only so a Transfer template can call the writer and the reader alike; the
    // writer never changes it.
    void Flag(bool &v) { Byte(v ? 1 : 0); }
    // Non-const reference for the same reason as Flag: the reader's overload fills it, this one
    // only reads it.
    void Word(quint16 &v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_bytes.append(b, 2);
    }
    void Long(quint32 &v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void Text(QByteArray &text, const char *what)
    {
        // The size is clipped to 65536 before narrowing to int, so an oversized text still exceeds
        // 255 and throws instead of wrapping; a 300-byte name throws range_error, a 255-byte one
        // writes length byte 255.
        Limit(int(qMin<qsizetype>(text.size(), 65536)), 255, what);
        Byte(quint8(text.size()));
        m_bytes.append(text);
    }
    // Writes exactly `width` bytes; TransferValCheck has limited width to MaxValCheckValue
    // beforehand, so the read stays inside the array.
    void Value(std::array<quint8, MaxValCheckValue> &value, int width)
    {
        m_bytes.append(reinterpret_cast<const char *>(value.data()), width);
    }
    // Same signature as RecordIn::Limit so a Transfer template can check a count right after its
    // Word; here the failure is a range_error.
    void Limit(int value, int limit, const char *what) const
    {
        if (value > limit)
            throw std::range_error(std::string(what) + " beyond its limit of " +
                                   std::to_string(limit));
    }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class RecordIn
{
public:
    // Holds a reference, so the byte array must outlive the reader.
    explicit RecordIn(const QByteArray &bytes) : m_bytes(bytes) {}
    quint8 Byte()
    {
        Need(1);
        return quint8(m_bytes[m_pos++]);
    }
    void Flag(bool &v) { v = Byte() != 0; }
    void Word(quint16 &v)
    {
        Need(2);
        v = qFromLittleEndian<quint16>(m_bytes.constData() + m_pos);
        m_pos += 2;
    }
    // Value-returning form for counts and lengths read outside a Transfer routine.
    quint16 Word()
    {
        quint16 v = 0;
        Word(v);
        return v;
    }
    void Long(quint32 &v)
    {
        Need(4);
        v = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
    }
    // A length byte, then that many bytes; the `what` text is unused here because only the writer
    // enforces the 255 limit.
    void Text(QByteArray &text, const char * = nullptr) { text = Take(Byte()); }
    void Value(std::array<quint8, MaxValCheckValue> &value, int width)
    {
        // Width was checked against MaxValCheckValue by the caller, so only the bytes left in the
        // record need checking here.
        Need(width);
        std::memcpy(value.data(), m_bytes.constData() + m_pos, size_t(width));
        m_pos += width;
    }
    void Limit(int value, int limit, const char *what) const
    {
        if (value > limit)
            throw EDescriptorError(std::string(what) + " beyond its limit of " +
                                   std::to_string(limit));
    }
    // A negative or overlong length fails in Need before mid is called, so no short copy is ever
    // returned.
    QByteArray Take(int length)
    {
        Need(length);
        const QByteArray s = m_bytes.mid(m_pos, length);
        m_pos += length;
        return s;
    }
    // A record holds exactly what its kind needs; more is not a record of that kind.
    void ExpectEnd(const char *what) const
    {
        if (m_pos != m_bytes.size())
            throw EDescriptorError(std::string(what) + " record longer than its content");
    }

private:
    void Need(int n) const
    {
        // Comparing against the bytes remaining, rather than m_pos + n, keeps a huge n from
        // overflowing; n < 0 catches a negative length.
        if (n < 0 || m_bytes.size() - m_pos < n)
            throw EDescriptorError("descriptor stream cut short");
    }
    const QByteArray &m_bytes;
    int m_pos = 0;
};

// Item order: name, seven 16-bit words, the validity and rights longs, then the calculated flag;
// iFldNum is not stored and ReadField sets it from the record's position.
template <typename A> void TransferField(A &a, FLDDesc &f)
{
    a.Text(f.szName, "field name");
    // A list of member pointers lets one loop serve both directions in a fixed order.
    for (quint16 *v :
         {&f.iFldType, &f.iSubType, &f.iUnits1, &f.iUnits2, &f.iOffset, &f.iLen, &f.iNullOffset})
        a.Word(*v);
    a.Long(f.efldvVchk);
    a.Long(f.efldrRights);
    a.Flag(f.bCalcField);
}

template <typename A> void TransferIndex(A &a, IDXDesc &x)
{
    a.Text(x.szName, "index name");
    a.Text(x.szTagName, "tag name");
    a.Text(x.szFormat, "index format");
    for (bool *b :
         {&x.bPrimary, &x.bUnique, &x.bDescending, &x.bMaintained, &x.bSubset, &x.bExpIdx})
        a.Flag(*b);
    a.Word(x.iFldsInKey);
    // Checked right after the count is read and before the loops below index aiKeyFld and
    // abDescending, so a count above MaxKeyFields cannot run past those arrays.
    a.Limit(x.iFldsInKey, MaxKeyFields, "key fields of an index");
    a.Word(x.iKeyLen);
    a.Word(x.iKeyExpType);
    for (int k = 0; k < x.iFldsInKey; ++k)
        a.Word(x.aiKeyFld[size_t(k)]);
    a.Text(x.szKeyExp, "key expression");
    a.Text(x.szKeyCond, "key condition");
    a.Flag(x.bCaseInsensitive);
    a.Word(x.iBlockSize);
    // The per-key descending flags come last, one word each, after the key condition and block
    // size.
    for (int k = 0; k < x.iFldsInKey; ++k)
        a.Word(x.abDescending[size_t(k)]);
}

// `width` is the record length of the check's field: what the writer puts, what the reader finds.
template <typename A> void TransferValCheck(A &a, VCHKDesc &v, quint16 &width)
{
    // The width comes first so the reader knows how many bytes each value takes; for the writer it
    // is the field's record length, 0 when the check names no field, which writes no value bytes.
    a.Word(width);
    a.Limit(width, MaxValCheckValue, "value length of a validity check");
    a.Word(v.iFldNum);
    for (bool *b : {&v.bRequired, &v.bHasMinVal, &v.bHasMaxVal, &v.bHasDefVal})
        a.Flag(*b);
    // Each of the three values takes `width` bytes: for an Integer field of length 4 that is 12
    // value bytes.
    a.Value(v.aMinVal, width);
    a.Value(v.aMaxVal, width);
    a.Value(v.aDefVal, width);
    a.Text(v.szPict, "picture");
    a.Long(v.elkupType);
    a.Text(v.szLkupTblName, "lookup table name");
}

template <typename A> void TransferOption(A &a, QByteArray &name, QByteArray &value)
{
    a.Text(name, "option name");
    a.Text(value, "option value");
    // Checked after both texts: the value must fit an option slot with its terminating zero, so at
    // most OptionSlotSize - 1 bytes.
    a.Limit(int(value.size()), OptionSlotSize - 1, "option value");
}

template <typename A> void TransferRefInt(A &a, RINTDesc &r)
{
    a.Text(r.szRintName, "rule name");
    a.Long(r.eType);
    a.Text(r.szTblName, "other table name");
    a.Long(r.eModOp);
    a.Long(r.eDelOp);
    a.Word(r.iFldCount);
    // Limited before the two loops for the same reason as an index's key count; this table's field
    // numbers are all written before the other table's.
    a.Limit(r.iFldCount, MaxKeyFields, "linked fields of a rule");
    for (int k = 0; k < r.iFldCount; ++k)
        a.Word(r.aiThisTabFld[size_t(k)]);
    for (int k = 0; k < r.iFldCount; ++k)
        a.Word(r.aiOthTabFld[size_t(k)]);
}

// Out-of-range positions give null rather than failing, for the Field, Index and Option accessors.
template <typename T> T *At(QList<T> &list, int index)
{
    return index >= 0 && index < list.size() ? &list[index] : nullptr;
}
template <typename T> const T *At(const QList<T> &list, int index)
{
    return index >= 0 && index < list.size() ? &list[index] : nullptr;
}

// Keeps an item list and its parallel operation list the same length; a negative count becomes
// zero, and shrinking to zero also releases their capacity.
template <typename T> void Resize(QList<T> &items, QList<CROpType> &ops, int count)
{
    count = qMax(0, count);
    if (count == items.size())
        return;
    items.resize(count);
    ops.resize(count);
    if (count == 0) {
        items.squeeze();
        ops.squeeze();
    }
}

// --- Field types -------------------------------------------------------------------------------

struct TypeCode {
    quint16 type, subType, units1, length;
};

TypeCode TypeOf(const FieldDef &f)
{
    // Size is clamped to 0..65534 so size + 1 still fits a quint16: an Alpha of size 40 gives
    // units1 40 and record length 41.
    const quint16 size = quint16(qBound(0, f.size, 65534));
    switch (f.type) {
    case FieldType::AutoInc:
        return {fldINT32, fldstAUTOINC, 1, 4};
    case FieldType::Integer:
        return {fldINT32, 0, 1, 4};
    case FieldType::Short:
        return {fldINT16, 0, 1, 2};
    case FieldType::Number:
        return {fldFLOAT, 0, 1, 8};
    case FieldType::Money:
        return {fldFLOAT, fldstMONEY, 1, 8};
    case FieldType::BCD:
        // BCD keeps its size in units1 but always takes 8 bytes in the record.
        return {fldBCD, 0, size, 8};
    case FieldType::Date:
        return {fldDATE, 0, 1, 4};
    case FieldType::Time:
        return {fldTIME, 0, 1, 4};
    case FieldType::DateTime:
        return {fldTIMESTAMP, 0, 1, 8};
    case FieldType::Logical:
        return {fldBOOL, 0, 1, 2};
    // Ciphertext kept in a text field: a subtype of its own so that it reads back as such.
    case FieldType::Alpha:
        // Text and memo records hold the characters plus a terminating zero, hence size + 1.
        return {fldZSTRING, quint16(f.bytes ? fldstBINARY : 0), size, quint16(size + 1)};
    case FieldType::Memo:
        return {fldBLOB, fldstMEMO, size, quint16(size + 1)};
    case FieldType::FmtMemo:
        return {fldBLOB, fldstFMTMEMO, size, quint16(size + 1)};
    case FieldType::Graphic:
        // Graphic, OLE, binary and byte fields take exactly `size` bytes, with no terminator.
        return {fldBLOB, fldstGRAPHIC, size, size};
    case FieldType::Ole:
        return {fldBLOB, fldstOLEOBJ, size, size};
    case FieldType::Binary:
        return {fldBLOB, fldstBINARY, size, size};
    case FieldType::Bytes:
        return {fldBYTES, 0, size, size};
    }
    // Reached only for a type value outside the switch; all codes are then zero.
    return {0, 0, 0, 0};
}

// The inverse of TypeOf, matched on the type and subtype pair; only Alpha, BCD, blob and Bytes
// fields take their size from units1, the rest keep FieldDef's default size.
FieldDef FieldFromDesc(const FLDDesc &d)
{
    FieldDef f;
    f.name = QString::fromLatin1(d.szName);
    auto is = [&](quint16 type, quint16 sub) { return d.iFldType == type && d.iSubType == sub; };
    // Plain and binary text both become Alpha; the bytes flag tells them apart, as TypeOf encodes
    // it.
    if (is(fldZSTRING, 0) || is(fldZSTRING, fldstBINARY)) {
        f.type = FieldType::Alpha;
        f.size = d.iUnits1;
        f.bytes = d.iSubType == fldstBINARY;
    } else if (is(fldINT32, fldstAUTOINC)) {
        f.type = FieldType::AutoInc;
    } else if (is(fldINT32, 0)) {
        f.type = FieldType::Integer;
    } else if (is(fldINT16, 0)) {
        f.type = FieldType::Short;
    } else if (is(fldFLOAT, 0)) {
        f.type = FieldType::Number;
    } else if (is(fldFLOAT, fldstMONEY)) {
        f.type = FieldType::Money;
    } else if (is(fldBCD, 0)) {
        f.type = FieldType::BCD;
        f.size = d.iUnits1;
    } else if (is(fldDATE, 0)) {
        f.type = FieldType::Date;
    } else if (is(fldTIME, 0)) {
        f.type = FieldType::Time;
    } else if (is(fldTIMESTAMP, 0)) {
        f.type = FieldType::DateTime;
    } else if (is(fldBOOL, 0)) {
        f.type = FieldType::Logical;
    } else if (d.iFldType == fldBLOB && (d.iSubType == fldstMEMO || d.iSubType == fldstFMTMEMO ||
                                         d.iSubType == fldstGRAPHIC || d.iSubType == fldstOLEOBJ ||
                                         d.iSubType == fldstBINARY)) {
        static const QHash<quint16, FieldType> blobs = {{fldstMEMO, FieldType::Memo},
                                                        {fldstFMTMEMO, FieldType::FmtMemo},
                                                        {fldstGRAPHIC, FieldType::Graphic},
                                                        {fldstOLEOBJ, FieldType::Ole},
                                                        {fldstBINARY, FieldType::Binary}};
        f.type = blobs.value(d.iSubType);
        f.size = d.iUnits1;
    } else if (is(fldBYTES, 0)) {
        f.type = FieldType::Bytes;
        f.size = d.iUnits1;
    } else {
        // Any other pair throws InvalidValue naming the field and both codes.
        throw EngineError(dv::db::InvalidValue,
                          QStringLiteral("Field %1 has a type the engine does not know (%2/%3).")
                              .arg(f.name)
                              .arg(d.iFldType)
                              .arg(d.iSubType));
    }
    return f;
}

// Values of validity checks in raw record form: text as code-page bytes with a terminating
// zero, numbers little-endian in the width of the field's record part.
void EncodeValue(const FieldDef &f, const QVariant &value, quint16 width,
                 std::array<quint8, MaxValCheckValue> &out)
{
    // Zero-filled first, so shorter values and text keep a terminating zero after them.
    out.fill(0);
    // The width is clamped to the array: a longer field record still encodes into MaxValCheckValue
    // bytes.
    const int w = qMin<int>(width, MaxValCheckValue);
    // Copies at most w bytes: an 8-byte double for a field of record length 4 keeps only its first
    // 4 bytes.
    auto put = [&](const void *data, int n) { std::memcpy(out.data(), data, size_t(qMin(n, w))); };
    switch (f.type) {
    case FieldType::Alpha: {
        const QByteArray bytes = f.bytes ? value.toByteArray() : EncodeCp1252(value.toString());
        // Text is cut to the field size so the terminator fits a size + 1 record: "Hello world!"
        // for size 10 stores "Hello worl".
        put(bytes.constData(), qMin<int>(int(bytes.size()), f.size));
        break;
    }
    case FieldType::Short:
    case FieldType::Logical: {
        // Logical is stored as a 16-bit 0 or 1, matching its 2-byte record.
        const qint16 v =
            qToLittleEndian(qint16(f.type == FieldType::Logical ? value.toBool() : value.toInt()));
        put(&v, 2);
        break;
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: {
        qint32 v = 0;
        // Dates become Julian day numbers and times milliseconds since midnight; DecodeValue
        // reverses both.
        if (f.type == FieldType::Date)
            v = qint32(value.toDate().toJulianDay());
        else if (f.type == FieldType::Time)
            v = value.toTime().msecsSinceStartOfDay();
        else
            v = value.toInt();
        v = qToLittleEndian(v);
        put(&v, 4);
        break;
    }
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::BCD:
    case FieldType::DateTime: {
        // Date-times are kept as a double of milliseconds since the epoch; other numeric types as
        // the double itself.
        const double d = f.type == FieldType::DateTime
                             ? double(value.toDateTime().toMSecsSinceEpoch())
                             : value.toDouble();
        // bit_cast keeps the IEEE bits, and qToLittleEndian swaps them only on a big-endian host.
        const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(d));
        put(&bits, 8);
        break;
    }
    default:
        break; // blobs have no values in the record
    }
}

QVariant DecodeValue(const FieldDef &f, const std::array<quint8, MaxValCheckValue> &raw)
{
    switch (f.type) {
    case FieldType::Alpha: {
        // Text ends at the first zero but never beyond the field size or the array, so an
        // unterminated value stops at that bound.
        const int n = int(qMin<size_t>(std::strlen(reinterpret_cast<const char *>(raw.data())),
                                       size_t(qMin(f.size, MaxValCheckValue))));
        const QByteArray bytes(reinterpret_cast<const char *>(raw.data()), n);
        return f.bytes ? QVariant(bytes) : QVariant(DecodeCp1252(bytes));
    }
    case FieldType::Short:
    case FieldType::Logical: {
        const qint16 v = qFromLittleEndian<qint16>(raw.data());
        return f.type == FieldType::Logical ? QVariant(v != 0) : QVariant(int(v));
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: {
        const qint32 v = qFromLittleEndian<qint32>(raw.data());
        if (f.type == FieldType::Date)
            return QDate::fromJulianDay(v);
        if (f.type == FieldType::Time)
            return QTime::fromMSecsSinceStartOfDay(v);
        return int(v);
    }
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::BCD:
    case FieldType::DateTime: {
        const double d = std::bit_cast<double>(qFromLittleEndian<quint64>(raw.data()));
        if (f.type == FieldType::DateTime)
            return QDateTime::fromMSecsSinceEpoch(qint64(d));
        return d;
    }
    default:
        return {};
    }
}

// The table definition of a descriptor's arrays, leaving out dropped entries. With
// `checksFrom`, required flags and defaults are taken from that definition by field name.
TableDef BuildDef(const ITblDesc &desc, const TableDef *checksFrom)
{
    // Field numbers used by checks and indexes are positions in the field array, so field n
    // becomes def.fields[n - 1].
    const CRTblDesc &d = desc.Desc;
    TableDef def;
    def.name = desc.TableName();
    for (const FLDDesc &fd : d.fldDesc)
        def.fields << FieldFromDesc(fd);
    // With `checksFrom`, required flags and defaults come from the old definition by name and the
    // descriptor's own checks are ignored; a field absent there keeps none.
    if (checksFrom) {
        for (FieldDef &f : def.fields) {
            if (const FieldDef *old = checksFrom->field(f.name)) {
                f.required = old->required;
                f.defaultValue = old->defaultValue;
            }
        }
    } else {
        for (int i = 0; i < d.vchkDesc.size(); ++i) {
            if (d.ecrValChkOp.value(i) == crDROP)
                continue;
            const VCHKDesc &v = d.vchkDesc[i];
            // A check naming a field outside 1..field count throws FieldNotFound with that number.
            if (v.iFldNum < 1 || v.iFldNum > def.fields.size())
                throw EngineError(
                    dv::db::FieldNotFound,
                    QStringLiteral(
                        "A validity check of table %1 names field %2, which it does not have.")
                        .arg(def.name)
                        .arg(v.iFldNum));
            FieldDef &f = def.fields[v.iFldNum - 1];
            f.required = v.bRequired;
            // The default is decoded in the field's own type; without bHasDefVal any default is
            // cleared.
            f.defaultValue = v.bHasDefVal ? DecodeValue(f, v.aDefVal) : QVariant();
        }
    }
    int blockSize = 0;
    for (int i = 0; i < d.idxDesc.size(); ++i) {
        if (d.ecrIdxOp.value(i) == crDROP)
            continue;
        const IDXDesc &x = d.idxDesc[i];
        IndexDef idx;
        idx.name = QString::fromLatin1(x.szName);
        // At most MaxKeyFields key fields are taken, and each must name an existing field or
        // FieldNotFound is thrown.
        for (int k = 0; k < qMin<int>(x.iFldsInKey, MaxKeyFields); ++k) {
            const int n = x.aiKeyFld[size_t(k)];
            if (n < 1 || n > def.fields.size())
                throw EngineError(
                    dv::db::FieldNotFound,
                    QStringLiteral("Index %1 of table %2 names field %3, which it does not have.")
                        .arg(idx.name, def.name)
                        .arg(n));
            idx.fields << def.fields[n - 1].name;
        }
        // Unique comes only from bUnique here; DescFromTableDef sets bUnique for primary indexes,
        // so a round trip keeps both.
        idx.flags = (x.bPrimary ? dv::db::IndexPrimary : 0u) |
                    (x.bUnique ? dv::db::IndexUnique : 0u) |
                    (x.bCaseInsensitive ? dv::db::IndexCaseInsensitive : 0u) |
                    (x.bDescending ? dv::db::IndexDescending : 0u) |
                    (x.bMaintained ? dv::db::IndexMaintained : 0u);
        def.indexes << idx;
        // The first kept index with a non-zero block size decides; with none, the block size of
        // `checksFrom` is used, otherwise the definition keeps its default.
        if (!blockSize)
            blockSize = x.iBlockSize;
    }
    if (blockSize)
        def.blockSize = blockSize;
    else if (checksFrom)
        def.blockSize = checksFrom->blockSize;
    // Only a non-empty LANGDRIVER option sets the language driver.
    const QByteArray driver = desc.OptionValue(QByteArrayLiteral("LANGDRIVER"));
    if (!driver.isEmpty())
        def.languageDriver = QString::fromLatin1(driver);
    return def;
}

// --- Stream items ------------------------------------------------------------------------------

void WriteItem(QIODevice &stream, const QByteArray &bytes)
{
    // A short write throws runtime_error with the device's message; items already written stay
    // written.
    if (stream.write(bytes) != bytes.size())
        throw std::runtime_error("descriptor stream cannot be written: " +
                                 stream.errorString().toStdString());
}

void WriteCount(QIODevice &stream, qsizetype count, const char *what)
{
    // Group counts are a single byte, so a 256th item throws before anything of that group is
    // written.
    if (count > 255)
        throw std::range_error(std::string("more than 255 ") + what);
    RecordOut o;
    o.Byte(quint8(count));
    WriteItem(stream, o.Bytes());
}

void WriteRecord(QIODevice &stream, const QByteArray &record)
{
    // Record lengths are 16-bit, hence the 65535-byte limit.
    if (record.size() > 65535)
        throw std::range_error("descriptor record longer than 65535 bytes");
    RecordOut o;
    quint16 length = quint16(record.size());
    o.Word(length);
    WriteItem(stream, o.Bytes() + record);
}

} // namespace

// Case-insensitive Latin-1 comparison, used for option, index, tag and rule names.
bool SameDescriptorName(const QByteArray &a, const QByteArray &b)
{
    return QString::fromLatin1(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

// --- Stream ------------------------------------------------------------------------------------

void WriteDescriptorTables(QIODevice &stream, const ITblDescList &tables)
{
    // The table count is a 16-bit word.
    if (tables.Count() > 65535)
        throw std::range_error("more than 65535 tables in a descriptor");
    RecordOut head;
    quint16 count = quint16(tables.Count());
    head.Word(count);
    WriteItem(stream, head.Bytes());
    for (int t = 0; t < tables.Count(); ++t) {
        const ITblDesc &desc = *tables.Items(t);
        RecordOut names;
        QByteArray name = desc.Desc.szTblName, type = desc.Desc.szTblType;
        names.Text(name, "table name");
        names.Text(type, "table type");
        WriteItem(stream, names.Bytes());
        // Groups go in a fixed order (fields, indexes, checks, options, rules) that
        // ReadDescriptorTables follows.
        WriteCount(stream, desc.FieldCount(), "fields");
        for (int i = 0; i < desc.FieldCount(); ++i)
            WriteRecord(stream, desc.WriteField(i));
        WriteCount(stream, desc.IndexCount(), "indexes");
        for (int i = 0; i < desc.IndexCount(); ++i)
            WriteRecord(stream, desc.WriteIndex(i));
        WriteCount(stream, desc.ValCheckCount(), "validity checks");
        for (int i = 0; i < desc.ValCheckCount(); ++i)
            WriteRecord(stream, desc.WriteValCheck(i));
        WriteCount(stream, desc.OptionCount(), "options");
        for (int i = 0; i < desc.OptionCount(); ++i)
            WriteRecord(stream, desc.WriteOption(i));
        WriteCount(stream, desc.RefIntCount(), "referential-integrity rules");
        for (int i = 0; i < desc.RefIntCount(); ++i)
            WriteRecord(stream, desc.WriteRefInt(i));
    }
}

void ReadDescriptorTables(QIODevice &stream, ITblDescList &tables)
{
    // The whole remaining stream is read at once; bytes after the last table are not examined.
    const QByteArray bytes = stream.readAll();
    RecordIn in(bytes);
    const int count = in.Word();
    for (int t = 0; t < count; ++t) {
        // Built locally and appended only after all five groups parse, so an EDescriptorError
        // leaves just the tables before it.
        ITblDesc desc;
        in.Text(desc.Desc.szTblName);
        in.Text(desc.Desc.szTblType);
        // The type is limited after reading, since its length byte allows up to 255.
        in.Limit(int(desc.Desc.szTblType.size()), MaxTableTypeLength, "table type");
        // Each group is a count byte that sizes the arrays, then records each led by a 16-bit
        // length and parsed by a reader that rejects leftover bytes.
        auto readKind = [&](void (ITblDesc::*setCount)(int),
                            void (ITblDesc::*read)(int, const QByteArray &)) {
            const int n = in.Byte();
            (desc.*setCount)(n);
            for (int i = 0; i < n; ++i) {
                const int length = in.Word();
                (desc.*read)(i, in.Take(length));
            }
        };
        readKind(&ITblDesc::SetFieldCount, &ITblDesc::ReadField);
        readKind(&ITblDesc::SetIndexCount, &ITblDesc::ReadIndex);
        readKind(&ITblDesc::SetValCheckCount, &ITblDesc::ReadValCheck);
        readKind(&ITblDesc::SetOptionCount, &ITblDesc::ReadOption);
        readKind(&ITblDesc::SetRefIntCount, &ITblDesc::ReadRefInt);
        *tables.Add() = std::move(desc);
    }
}

// --- ITblDesc ----------------------------------------------------------------------------------

ITblDesc::~ITblDesc()
{
    // Setting every count to zero clears and releases each item list with its operation list.
    SetFieldCount(0);
    SetIndexCount(0);
    SetValCheckCount(0);
    SetRefIntCount(0);
    SetOptionCount(0);
}

void ITblDesc::SetFieldCount(int count)
{
    Resize(Desc.fldDesc, Desc.ecrFldOp, count);
}
FLDDesc *ITblDesc::Field(int index)
{
    return At(Desc.fldDesc, index);
}
const FLDDesc *ITblDesc::Field(int index) const
{
    return At(Desc.fldDesc, index);
}
void ITblDesc::SetIndexCount(int count)
{
    Resize(Desc.idxDesc, Desc.ecrIdxOp, count);
}
IDXDesc *ITblDesc::Index(int index)
{
    return At(Desc.idxDesc, index);
}
const IDXDesc *ITblDesc::Index(int index) const
{
    return At(Desc.idxDesc, index);
}
void ITblDesc::SetValCheckCount(int count)
{
    Resize(Desc.vchkDesc, Desc.ecrValChkOp, count);
}
void ITblDesc::SetRefIntCount(int count)
{
    Resize(Desc.rintDesc, Desc.ecrRintOp, count);
}

void ITblDesc::SetOptionCount(int count)
{
    // The option count is clamped to 0..MaxOptions, with one zero-filled OptionSlotSize slot of
    // optData per option.
    count = qBound(0, count, MaxOptions);
    if (count == Desc.fldOptParams.size())
        return;
    Desc.fldOptParams.resize(count);
    Desc.optData.resize(qsizetype(count) * OptionSlotSize, '\0');
    if (count == 0) {
        Desc.fldOptParams.squeeze();
        Desc.optData.squeeze();
    }
}

const FLDDesc *ITblDesc::Option(int index) const
{
    return At(Desc.fldOptParams, index);
}

QByteArray ITblDesc::OptionValue(int index) const
{
    const FLDDesc *o = Option(index);
    if (!o)
        return {};
    // The value is read from the option's slot and cut at the first zero; a slot without a zero is
    // returned whole.
    const QByteArray slot = Desc.optData.mid(o->iOffset, OptionSlotSize);
    const qsizetype end = slot.indexOf('\0');
    return end < 0 ? slot : slot.left(end);
}

QByteArray ITblDesc::OptionValue(const QByteArray &name) const
{
    for (int i = 0; i < OptionCount(); ++i)
        if (SameDescriptorName(Desc.fldOptParams[i].szName, name))
            return OptionValue(i);
    return {};
}

void ITblDesc::SetOption(const QByteArray &name, const QByteArray &value)
{
    // The value must leave room in its slot for the terminating zero.
    if (value.size() >= OptionSlotSize)
        throw std::range_error("option value longer than 63 characters");
    int index = -1;
    // When several options share the name case-insensitively, the last of them is overwritten.
    for (int i = 0; i < OptionCount(); ++i)
        if (SameDescriptorName(Desc.fldOptParams[i].szName, name))
            index = i;
    // An unknown name appends a new option at the end.
    if (index < 0) {
        index = OptionCount();
        SetOptionCount(index + 1);
    }
    PutOption(index, name, value);
}

void ITblDesc::PutOption(int index, const QByteArray &name, const QByteArray &value)
{
    FLDDesc &o = Desc.fldOptParams[index];
    // The entry is reset, so nothing of an earlier option at this position remains.
    o = FLDDesc();
    o.iFldNum = quint16(index + 1);
    o.szName = name;
    o.iFldType = fldZSTRING;
    // Slot offsets follow the position: the option at index 2 starts at 2 * OptionSlotSize.
    o.iOffset = quint16(index * OptionSlotSize);
    o.iLen = quint16(value.size() + 1);
    char *slot = Desc.optData.data() + o.iOffset;
    std::memset(slot, 0, OptionSlotSize);
    // The slot is zeroed first and the copy capped at OptionSlotSize - 1 bytes, so the value
    // always ends in a zero.
    std::memcpy(slot, value.constData(), size_t(qMin<qsizetype>(value.size(), OptionSlotSize - 1)));
}

// Name and tag name must both match, each case-insensitively.
const IDXDesc *ITblDesc::FindIndex(const QByteArray &name, const QByteArray &tagName) const
{
    for (const IDXDesc &x : Desc.idxDesc)
        if (SameDescriptorName(x.szName, name) && SameDescriptorName(x.szTagName, tagName))
            return &x;
    return nullptr;
}

// The first check for the field number is returned.
const VCHKDesc *ITblDesc::FindValCheck(quint16 fieldNumber) const
{
    for (const VCHKDesc &v : Desc.vchkDesc)
        if (v.iFldNum == fieldNumber)
            return &v;
    return nullptr;
}

const RINTDesc *ITblDesc::FindRefInt(const QByteArray &name) const
{
    for (const RINTDesc &r : Desc.rintDesc)
        if (SameDescriptorName(r.szRintName, name))
            return &r;
    return nullptr;
}

// Field numbers here are the stored iFldNum values; 0 when no field has that number.
quint16 ITblDesc::FieldRecordLength(quint16 fieldNumber) const
{
    for (const FLDDesc &f : Desc.fldDesc)
        if (f.iFldNum == fieldNumber)
            return f.iLen;
    return 0;
}

QByteArray ITblDesc::WriteField(int index) const
{
    // A copy, because the Transfer routines take non-const references.
    FLDDesc f = Desc.fldDesc.at(index);
    RecordOut o;
    TransferField(o, f);
    return o.Bytes();
}

void ITblDesc::ReadField(int index, const QByteArray &record)
{
    RecordIn in(record);
    FLDDesc f;
    TransferField(in, f);
    // A record with bytes left over is not a field record and throws.
    in.ExpectEnd("field");
    // Field numbers come from the position, 1-based, not from the stream.
    f.iFldNum = quint16(index + 1);
    Desc.fldDesc[index] = f;
    // A freshly read entry carries no pending operation.
    Desc.ecrFldOp[index] = crNOOP;
}

QByteArray ITblDesc::WriteIndex(int index) const
{
    IDXDesc x = Desc.idxDesc.at(index);
    RecordOut o;
    TransferIndex(o, x);
    return o.Bytes();
}

void ITblDesc::ReadIndex(int index, const QByteArray &record)
{
    RecordIn in(record);
    IDXDesc x; // cost, out-of-date flag and restructure number are not stored
    TransferIndex(in, x);
    in.ExpectEnd("index");
    // Index numbers are also 1-based positions.
    x.iIndexId = quint16(index + 1);
    Desc.idxDesc[index] = x;
    Desc.ecrIdxOp[index] = crNOOP;
}

QByteArray ITblDesc::WriteValCheck(int index) const
{
    VCHKDesc v = Desc.vchkDesc.at(index);
    // The value width is the record length of the check's field, taken from the field array at
    // write time.
    quint16 width = FieldRecordLength(v.iFldNum);
    RecordOut o;
    TransferValCheck(o, v, width);
    return o.Bytes();
}

void ITblDesc::ReadValCheck(int index, const QByteArray &record)
{
    RecordIn in(record);
    VCHKDesc v;
    quint16 width = 0;
    // The reader takes the width from the record itself, not from the fields read before it.
    TransferValCheck(in, v, width);
    in.ExpectEnd("validity check");
    Desc.vchkDesc[index] = v;
    Desc.ecrValChkOp[index] = crNOOP;
}

QByteArray ITblDesc::WriteOption(int index) const
{
    QByteArray name = Desc.fldOptParams.at(index).szName;
    // The value comes from the slot, cut at its first zero.
    QByteArray value = OptionValue(index);
    RecordOut o;
    TransferOption(o, name, value);
    return o.Bytes();
}

void ITblDesc::ReadOption(int index, const QByteArray &record)
{
    RecordIn in(record);
    QByteArray name, value;
    TransferOption(in, name, value);
    in.ExpectEnd("option");
    // PutOption places the option in the slot matching its position.
    PutOption(index, name, value);
}

QByteArray ITblDesc::WriteRefInt(int index) const
{
    RINTDesc r = Desc.rintDesc.at(index);
    RecordOut o;
    TransferRefInt(o, r);
    return o.Bytes();
}

void ITblDesc::ReadRefInt(int index, const QByteArray &record)
{
    RecordIn in(record);
    RINTDesc r;
    TransferRefInt(in, r);
    in.ExpectEnd("referential-integrity");
    // The stream has no rule numbers; a rule takes its position, as the engine numbers the
    // live rules, so that an unchanged rule compares equal.
    r.iRintNum = quint16(index + 1);
    Desc.rintDesc[index] = r;
    Desc.ecrRintOp[index] = crNOOP;
}

// --- ITblDescList ------------------------------------------------------------------------------

ITblDesc *ITblDescList::Add()
{
    // Each table lives in its own shared_ptr, so a returned pointer stays valid while the list
    // grows.
    m_items.append(std::make_shared<ITblDesc>());
    return m_items.last().get();
}

void ITblDescList::Clear()
{
    while (!m_items.isEmpty())
        m_items.removeFirst();
}

ITblDesc *ITblDescList::Items(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].get() : nullptr;
}

// --- Table definitions and descriptors ---------------------------------------------------------

ITblDesc DescFromTableDef(const TableDef &def)
{
    ITblDesc desc;
    desc.Desc.szTblName = def.name.toLatin1();
    // Every descriptor made from a definition gets the type "PARADOX".
    desc.Desc.szTblType = QByteArrayLiteral("PARADOX");
    desc.SetFieldCount(int(def.fields.size()));
    // Offsets are cumulative record lengths: an Integer (4) then an Alpha of size 20 (21) sit at 0
    // and 4, and the next field at 25.
    quint16 offset = 0;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        const TypeCode t = TypeOf(f);
        FLDDesc &d = desc.Desc.fldDesc[i];
        d.iFldNum = quint16(i + 1);
        d.szName = f.name.toLatin1();
        d.iFldType = t.type;
        d.iSubType = t.subType;
        d.iUnits1 = t.units1;
        d.iOffset = offset;
        d.iLen = t.length;
        // AutoInc fields are marked read-only; all others carry no rights.
        d.efldrRights = f.type == FieldType::AutoInc ? fldrREADONLY : 0;
        offset = quint16(offset + t.length);
    }
    // Case-insensitive name lookup giving a 1-based field number, 0 when the name is not a field.
    auto fieldNumber = [&](const QString &name) -> int {
        for (int i = 0; i < def.fields.size(); ++i)
            if (def.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i + 1;
        return 0;
    };
    desc.SetIndexCount(int(def.indexes.size()));
    for (int i = 0; i < def.indexes.size(); ++i) {
        const IndexDef &idx = def.indexes[i];
        IDXDesc &x = desc.Desc.idxDesc[i];
        x.iIndexId = quint16(i + 1);
        x.szName = idx.name.toLatin1();
        x.bPrimary = idx.flags & dv::db::IndexPrimary;
        // A primary index also counts as unique.
        x.bUnique = idx.flags & (dv::db::IndexUnique | dv::db::IndexPrimary);
        x.bDescending = idx.flags & dv::db::IndexDescending;
        x.bMaintained = idx.flags & dv::db::IndexMaintained;
        x.bCaseInsensitive = idx.flags & dv::db::IndexCaseInsensitive;
        // Key fields beyond MaxKeyFields are dropped.
        x.iFldsInKey = quint16(qMin<qsizetype>(idx.fields.size(), MaxKeyFields));
        // Every index carries the table's block size.
        x.iBlockSize = quint16(def.blockSize);
        int keyLength = 0;
        for (int k = 0; k < x.iFldsInKey; ++k) {
            const int n = fieldNumber(idx.fields[k]);
            x.aiKeyFld[size_t(k)] = quint16(n);
            x.abDescending[size_t(k)] = x.bDescending ? 1 : 0;
            // An unknown field name leaves field number 0 in the key and adds nothing to the key
            // length.
            if (n > 0) {
                const FLDDesc &fd = desc.Desc.fldDesc[n - 1];
                // A text key holds the characters without the terminating zero.
                keyLength += fd.iFldType == fldZSTRING ? fd.iUnits1 : fd.iLen;
            }
        }
        x.iKeyLen = quint16(keyLength);
    }
    // Counted first because SetValCheckCount sizes the array; one check per field that is required
    // or has a default.
    int checks = 0;
    for (const FieldDef &f : def.fields)
        if (f.required || f.defaultValue.isValid())
            ++checks;
    desc.SetValCheckCount(checks);
    int c = 0;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        if (!f.required && !f.defaultValue.isValid())
            continue;
        VCHKDesc &v = desc.Desc.vchkDesc[c++];
        v.iFldNum = quint16(i + 1);
        v.bRequired = f.required;
        v.bHasDefVal = f.defaultValue.isValid();
        if (v.bHasDefVal)
            EncodeValue(f, f.defaultValue, desc.Desc.fldDesc[i].iLen, v.aDefVal);
    }
    // The LANGDRIVER option is always set, empty when the definition has no driver.
    desc.SetOption(QByteArrayLiteral("LANGDRIVER"), def.languageDriver.toLatin1());
    return desc;
}

TableDef TableDefFromDesc(const ITblDesc &desc)
{
    return BuildDef(desc, nullptr);
}

// Fields and indexes come from the live descriptor, the name from liveDef; with keepLiveChecks,
// required flags and defaults are taken from liveDef by field name.
TableDef RestructureDef(const ITblDesc &live, const TableDef &liveDef, bool keepLiveChecks)
{
    TableDef def = BuildDef(live, keepLiveChecks ? &liveDef : nullptr);
    def.name = liveDef.name;
    // Without a LANGDRIVER value in the descriptor, the live definition's driver is kept.
    if (live.OptionValue(QByteArrayLiteral("LANGDRIVER")).isEmpty())
        def.languageDriver = liveDef.languageDriver;
    return def;
}

QByteArray ShippedDescriptor()
{
    ITblDescList tables;
    // The four built-in tables, each looked up by name and converted from its definition.
    for (const char *name : {"WAbc", "WAdress", "WKeller", "WWein"}) {
        const TableDef *def = dv::data::tableDef(QString::fromLatin1(name));
        Q_ASSERT(def);
        *tables.Add() = DescFromTableDef(*def);
    }
    // Written to an in-memory buffer whose bytes are returned.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteDescriptorTables(buffer, tables);
    return buffer.data();
}
