// The descriptor of a set of tables: the structure each table is expected to have, as the
// structure check (DbChk.h) reads it, and its binary stream.
//
// The descriptor stream (all numbers little-endian; a short string is one length byte and that
// many bytes; a Boolean is one byte 0 or 1):
//
//   u16 table count, then per table:
//     short string table name, short string table type ("PARADOX")
//     u8 field count,            per field:  u16 record length, field record
//     u8 index count,            per index:  u16 record length, index record
//     u8 validity-check count,   per check:  u16 record length, validity-check record
//     u8 option count,           per option: u16 record length, option record
//     u8 ref.-integrity count,   per rule:   u16 record length, rule record
//
// The field, index, validity-check, option and rule records are laid out by the Write/Read
// routines of ITblDesc below. Older readers and the shipped descriptor depend on this layout
// byte for byte.
//
// A table definition of the engine (TableDef) and a descriptor convert into each other
// (DescFromTableDef, TableDefFromDesc), so that a table created from its definition compares
// equal with its own descriptor.
#pragma once

#include "platform/db/TableDef.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <stdexcept>

class QIODevice;

// --- Descriptor records ------------------------------------------------------------------------

// Operation of an entry in a restructure descriptor.
enum CROpType : quint8 { crNOOP = 0, crADD = 1, crMODIFY = 3, crDROP = 4 };

inline constexpr int MaxKeyFields = 16;      // key fields of an index, linked fields of a rule
inline constexpr int MaxValCheckValue = 256; // bytes of a minimum, maximum or default value
inline constexpr int OptionSlotSize = 64;    // bytes of an optional parameter's value slot
inline constexpr int MaxOptions = 1024;
inline constexpr int MaxTableTypeLength = 31;
inline constexpr int MaxTableNameLength = 260;

// Logical field types and subtypes of the descriptor.
enum : quint16 {
    fldZSTRING = 1,
    fldDATE = 2,
    fldBLOB = 3,
    fldBOOL = 4,
    fldINT16 = 5,
    fldINT32 = 6,
    fldFLOAT = 7,
    fldBCD = 8,
    fldBYTES = 9,
    fldTIME = 10,
    fldTIMESTAMP = 11,
};
enum : quint16 {
    fldstMONEY = 21,
    fldstMEMO = 22,
    fldstBINARY = 23,
    fldstFMTMEMO = 24,
    fldstOLEOBJ = 25,
    fldstGRAPHIC = 26,
    fldstAUTOINC = 29,
};
inline constexpr quint32 fldrREADONLY = 1;

struct FLDDesc {
    quint16 iFldNum = 0; // not stored: position + 1 when read
    QByteArray szName;
    quint16 iFldType = 0;
    quint16 iSubType = 0;
    quint16 iUnits1 = 0; // size
    quint16 iUnits2 = 0; // decimals
    quint16 iOffset = 0;
    quint16 iLen = 0;
    quint16 iNullOffset = 0;
    quint32 efldvVchk = 0;
    quint32 efldrRights = 0;
    bool bCalcField = false;
    bool operator==(const FLDDesc &) const = default;
};

struct IDXDesc {
    QByteArray szName;    // empty for the primary index
    quint16 iIndexId = 0; // not stored: position + 1 when read
    QByteArray szTagName;
    QByteArray szFormat;
    bool bPrimary = false;
    bool bUnique = false;
    bool bDescending = false;
    bool bMaintained = false;
    bool bSubset = false;
    bool bExpIdx = false;
    quint32 iCost = 0; // not stored
    quint16 iFldsInKey = 0;
    quint16 iKeyLen = 0;
    bool bOutofDate = false; // not stored
    quint16 iKeyExpType = 0;
    std::array<quint16, MaxKeyFields> aiKeyFld{};
    QByteArray szKeyExp;
    QByteArray szKeyCond;
    bool bCaseInsensitive = false;
    quint16 iBlockSize = 0;
    quint16 iRestrNum = 0; // not stored
    std::array<quint16, MaxKeyFields> abDescending{};
    bool operator==(const IDXDesc &) const = default;
};

struct VCHKDesc {
    quint16 iFldNum = 0;
    bool bRequired = false;
    bool bHasMinVal = false;
    bool bHasMaxVal = false;
    bool bHasDefVal = false;
    std::array<quint8, MaxValCheckValue> aMinVal{}; // raw record form, zero-filled
    std::array<quint8, MaxValCheckValue> aMaxVal{};
    std::array<quint8, MaxValCheckValue> aDefVal{};
    QByteArray szPict;
    quint32 elkupType = 0;
    QByteArray szLkupTblName;
    bool operator==(const VCHKDesc &) const = default;
};

struct RINTDesc {
    quint16 iRintNum = 0; // not stored
    QByteArray szRintName;
    quint32 eType = 0;
    QByteArray szTblName;
    quint32 eModOp = 0;
    quint32 eDelOp = 0;
    quint16 iFldCount = 0;
    std::array<quint16, MaxKeyFields> aiThisTabFld{};
    std::array<quint16, MaxKeyFields> aiOthTabFld{};
    bool operator==(const RINTDesc &) const = default;
};

// The create-and-restructure descriptor of one table.
struct CRTblDesc {
    QByteArray szTblName;
    QByteArray szTblType;
    QList<CROpType> ecrFldOp;
    QList<FLDDesc> fldDesc;
    QList<CROpType> ecrIdxOp;
    QList<IDXDesc> idxDesc;
    QList<CROpType> ecrValChkOp;
    QList<VCHKDesc> vchkDesc;
    QList<CROpType> ecrRintOp;
    QList<RINTDesc> rintDesc;
    QList<FLDDesc> fldOptParams; // name in szName, value in the slot at iOffset of optData
    QByteArray optData;          // OptionSlotSize bytes per optional parameter
    bool bProtected = false;
};

// A stream that cannot be a descriptor (cut short, a count or length beyond what its kind
// allows). Reading never writes past a record's own bytes or a fixed-size value.
class EDescriptorError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One expected table.
class ITblDesc
{
public:
    ITblDesc() = default;
    ~ITblDesc();

    CRTblDesc Desc;

    QString TableName() const { return QString::fromLatin1(Desc.szTblName); }

    int FieldCount() const { return int(Desc.fldDesc.size()); }
    void SetFieldCount(int count);
    FLDDesc *Field(int index); // nullptr past the end
    const FLDDesc *Field(int index) const;

    int IndexCount() const { return int(Desc.idxDesc.size()); }
    void SetIndexCount(int count);
    IDXDesc *Index(int index);
    const IDXDesc *Index(int index) const;

    int ValCheckCount() const { return int(Desc.vchkDesc.size()); }
    void SetValCheckCount(int count);

    int RefIntCount() const { return int(Desc.rintDesc.size()); }
    void SetRefIntCount(int count);

    int OptionCount() const { return int(Desc.fldOptParams.size()); }
    void SetOptionCount(int count);
    const FLDDesc *Option(int index) const;
    // The value of an optional parameter (the text of its slot).
    QByteArray OptionValue(int index) const;
    // Sets the option of that name (adding it when missing).
    void SetOption(const QByteArray &name, const QByteArray &value);
    // The value of the option of that name, compared without regard to case; empty when none.
    QByteArray OptionValue(const QByteArray &name) const;

    // Look-ups; nullptr when there is none.
    const IDXDesc *FindIndex(const QByteArray &name, const QByteArray &tagName) const;
    const VCHKDesc *FindValCheck(quint16 fieldNumber) const;
    const RINTDesc *FindRefInt(const QByteArray &name) const;

    // One entry as a stream record (without its u16 length) and back. Writing throws
    // std::range_error where a text or value exceeds its limit; reading throws EDescriptorError
    // when the record does not hold what its kind needs.
    QByteArray WriteField(int index) const;
    void ReadField(int index, const QByteArray &record);
    QByteArray WriteIndex(int index) const;
    void ReadIndex(int index, const QByteArray &record);
    QByteArray WriteValCheck(int index) const;
    void ReadValCheck(int index, const QByteArray &record);
    QByteArray WriteOption(int index) const;
    void ReadOption(int index, const QByteArray &record);
    QByteArray WriteRefInt(int index) const;
    void ReadRefInt(int index, const QByteArray &record);

    // The record length of the field of that number (the value length of its checks); 0 when
    // the table has no such field.
    quint16 FieldRecordLength(quint16 fieldNumber) const;

private:
    void PutOption(int index, const QByteArray &name, const QByteArray &value);
};

// The ordered list of expected tables; owns its entries.
class ITblDescList
{
public:
    ITblDescList() = default;
    ITblDescList(const ITblDescList &) = delete;
    ITblDescList &operator=(const ITblDescList &) = delete;

    ITblDesc *Add(); // appends an empty entry
    void Clear();
    int Count() const { return int(m_items.size()); }
    ITblDesc *Items(int index) const; // nullptr past the end

private:
    QList<std::shared_ptr<ITblDesc>> m_items;
};

// Names in a descriptor (of tables, indexes, options, rules) compare without regard to case.
bool SameDescriptorName(const QByteArray &a, const QByteArray &b);

// --- The stream ---------------------------------------------------------------------------------

// Appends the tables of a descriptor stream; an EDescriptorError leaves the tables read before
// the damaged one.
void ReadDescriptorTables(QIODevice &stream, ITblDescList &tables);
// Writes the tables in their order; std::range_error when a limit is exceeded (what was written
// before the failing item stays written).
void WriteDescriptorTables(QIODevice &stream, const ITblDescList &tables);

// --- Table definitions and descriptors ----------------------------------------------------------

// The descriptor of a table definition: fields in record order with the values their type
// gives, every index, a validity check for each required field or field with a default, the
// option "LANGDRIVER"; every operation no operation. Also the live descriptor of a table, from
// the engine's catalogue.
ITblDesc DescFromTableDef(const dv::db::TableDef &def);

// The table definition a descriptor stands for, to create a table from. Throws
// dv::db::EngineError(InvalidValue) for a field type the engine has no letter for.
dv::db::TableDef TableDefFromDesc(const ITblDesc &desc);

// The stream of the tables WAbc, WAdress, WKeller and WWein as the start-up check expects
// them, generated from the table definitions of the database.
QByteArray ShippedDescriptor();

// The restructure definition of a compared live descriptor: the fields of its field array in
// order, the validity checks and indexes it keeps or gets; with `keepLiveChecks` the required
// flags and defaults stay as `liveDef` has them.
dv::db::TableDef RestructureDef(const ITblDesc &live, const dv::db::TableDef &liveDef,
                                bool keepLiveChecks);
