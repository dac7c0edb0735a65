// Workbook reader: reads spreadsheet files in the binary formats BIFF2 to BIFF8, either a plain
// BIFF stream or a compound file holding "Workbook" (BIFF8) or "Book" (BIFF5), record by record,
// and reports cells, formulas and sheet layout through events without building the workbook in
// memory.
//
// Every length, offset, count and position taken from the file is checked before it is used.
// A read that ended before the end of what it was to read (an error that stopped it, an
// encrypted file, a truncated stream, a record that was dropped) says so through Complete(),
// Stopped(), StopReason() and DroppedRecords(), so that a caller never takes part of a sheet
// for the whole of it.
#pragma once

#include "exchange/ExcelMask.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TXLSRead;
class XLSInput;
class XLSTextChains;
class XLSRecord;

// Errors of the reader carry fixed English texts.
class EXLSRead : public std::runtime_error
{
public:
    explicit EXLSRead(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum TXLSErrorLevel { xelException, xelMessage, xelIgnore };

// 0 unknown, 1 Excel 2.1, 2 Excel 3.0, 3 Excel 4.0, 4 Excel 5.0, 5 Excel 95, 6 Excel 97.
using TXLSReadVersion = int;

// One formatting run of a rich text: from character position Pos on, font Font.
struct TRecREFormat {
    quint16 Pos = 0;
    quint16 Font = 0;
};
using TRecREFormatArray = QList<TRecREFormat>;
using PRecREFormatArray = const TRecREFormatArray *;

struct TXLSFont {
    QString Name;
    int Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 0;
    int ColorIndex = 0;
    QColor Color = Qt::black; // set from ColorIndex when reading ends
};

using TIntegerEvent = std::function<void(TXLSRead *Sender, int Value)>;
using TRecordEvent =
    std::function<void(TXLSRead *Sender, quint16 ID, int Length, const quint8 *Data)>;
using TBlankCellEvent = std::function<void(TXLSRead *Sender, int Col, int Row, int FormatIndex)>;
using TBoolCellEvent = std::function<void(TXLSRead *Sender, int Col, int Row, int FormatIndex,
                                          bool Value, bool IsFormulaValue)>;
using TNumberCellEvent = std::function<void(TXLSRead *Sender, int Col, int Row, int FormatIndex,
                                            double Value, bool IsFormulaValue)>;
// Value is the date-time serial: days since 30 December 1899.
using TDateTimeCellEvent = std::function<void(TXLSRead *Sender, int Col, int Row, int FormatIndex,
                                              double Value, bool IsFormulaValue)>;
using TStringCellEvent = std::function<void(TXLSRead *Sender, int Col, int Row, int FormatIndex,
                                            const QString &Value, bool IsFormulaValue)>;
using TRichCellEvent = std::function<void(TXLSRead *Sender, int Col, int Row, int FormatIndex,
                                          const QString &Value, PRecREFormatArray Formatting)>;
using TFormulaCellEvent =
    std::function<void(TXLSRead *Sender, int Col, int Row, const QString &Formula)>;
using TColEvent =
    std::function<void(TXLSRead *Sender, int Col1, int Col2, int FormatIndex, int Width)>;
using TRowEvent =
    std::function<void(TXLSRead *Sender, int Row, int Col1, int Col2, int FormatIndex, int Height)>;
using TSheetEvent =
    std::function<void(TXLSRead *Sender, const QString &Name, int Index, bool &ReadIt)>;
using TNotifyEvent = std::function<void(TXLSRead *Sender)>;

// The error boxes of the error levels go through this prompt, which the window that owns the
// reader connects to the shell's message boxes. Buttons: OK only, or Yes and No (the result is
// true for Yes). Without a prompt an error stops the read as if No had been answered.
enum class TXLSErrorButtons { Ok, YesNo };
using TXLSErrorPrompt = std::function<bool(const QString &Text, TXLSErrorButtons Buttons)>;

class TXLSRead
{
public:
    TXLSRead();
    ~TXLSRead();
    TXLSRead(const TXLSRead &) = delete;
    TXLSRead &operator=(const TXLSRead &) = delete;

    // Properties
    QString FileName;
    QString StrTRUE = QStringLiteral("TRUE");
    QString StrFALSE = QStringLiteral("FALSE");
    TXLSErrorLevel ErrorLevel = xelMessage;
    QChar FuncArgSeparator = QLatin1Char(';'); // the German list separator
    int Codepage() const { return m_codepageProperty; }
    void SetCodepage(int value) { m_codepageProperty = value < 0 ? 0 : value; }

    // Events
    TIntegerEvent OnProgress;
    TRecordEvent OnRecord;
    TRecordEvent OnUnhandled;
    TBlankCellEvent OnBlankCell;
    TBoolCellEvent OnBoolCell;
    TNumberCellEvent OnNumberCell;
    TDateTimeCellEvent OnDateTimeCell;
    TStringCellEvent OnStringCell;
    TRichCellEvent OnRichCell;
    TFormulaCellEvent OnFormulaCell;
    TColEvent OnCol;
    TRowEvent OnRow;
    TSheetEvent OnSheet;
    TNotifyEvent OnDimension;
    TXLSErrorPrompt ErrorPrompt;

    // Opens FileName, reads it and closes it again (also on an exception). Opening errors
    // ("Filename is missing", "File is not a Excel Workbook", "File is not a Excel file", the
    // container's own errors) are thrown as EXLSRead; record errors follow ErrorLevel.
    // Does nothing while a read is under way (a call from an event handler).
    void Read();

    TXLSReadVersion Version() const { return m_version; }
    int FirstRow() const { return m_firstRow; }
    int LastRow() const { return m_lastRow; }
    int FirstCol() const { return m_firstCol; }
    int LastCol() const { return m_lastCol; }

    // The outcome of the last Read.
    bool Complete() const { return !m_stopped && m_dropped.isEmpty(); }
    bool Stopped() const { return m_stopped; }
    QString StopReason() const { return m_stopReason; }
    QStringList DroppedRecords() const { return m_dropped; }

    const QList<TXLSFont> &Fonts() const { return m_fonts; }

private:
    struct SharedString {
        QString text;
        TRecREFormatArray runs;
    };
    struct Sheet {
        QString name;
        qint64 pos = 0;
    };
    struct ExternSheet {
        int supbook = 0;
        int first = 0;
        int last = 0;
    };

    // Container and record loop (XLSRead.cpp)
    void OpenWorkbook();
    void CloseWorkbook();
    void ReadRecords();
    bool NextRecord(XLSRecord &rec);
    void Dispatch(XLSRecord &rec);
    void HandleBOF(const XLSRecord &rec);
    void HandleEOF();
    void SkipSubstream();
    bool HandleError(const QString &message, int recordNo);
    void Progress();
    void Stop(const QString &reason);

    // Cells, strings and workbook records (XLSCells.cpp)
    void ReadCell(const XLSRecord &rec);
    void ReadRK(int col, int row, int xf, quint32 rk);
    QByteArray TakeContinues(qint64 want);
    void ReadLabelSST(const XLSRecord &rec);
    void ReadRString(const XLSRecord &rec);
    void ReadSST(const XLSRecord &rec);
    void ReadFormula(const XLSRecord &rec);
    void ReadSharedFormula(const XLSRecord &rec);
    void ReadDimensions(const XLSRecord &rec);
    void ReadRow(const XLSRecord &rec);
    void ReadColInfo(const XLSRecord &rec);
    void ReadFont(const XLSRecord &rec);
    void ReadPalette(const XLSRecord &rec);
    void ReadXF(const XLSRecord &rec);
    void ReadFormat(const XLSRecord &rec);
    void ReadBoundSheet(const XLSRecord &rec);
    void ReadName(const XLSRecord &rec);
    void ReadExternName(const XLSRecord &rec);
    void ReadExternSheet(const XLSRecord &rec);
    void ReadSupBook(const XLSRecord &rec);
    void ReadCodepage(const XLSRecord &rec);
    void ReportNumber(int col, int row, int xf, double value, bool isFormulaValue);
    bool IsDateXF(int xf);
    void SetFontColors();
    QString RecordText(const XLSRecord &rec, int lengthOffset, int lengthSize) const;
    QString EightBitText(const char *data, int length) const;
    QString ErrorText(int code) const;

    // Formula text (XLSFormula.cpp): the text of the tokens with the given cell as the base of
    // relative references. False, without a text, once the workbook's formulas have used up
    // the work allowed for them (reported once, by the error level).
    bool DecodeFormula(const quint8 *tokens, int length, const quint8 *extra, int extraLength,
                       int baseRow, int baseCol, QString &text);

    std::unique_ptr<XLSInput> m_input;
    std::unique_ptr<XLSTextChains> m_formulaChains; // formula texts being decoded
    bool m_reading = false;
    TXLSReadVersion m_version = 0;
    int m_containerVersion = 0;
    int m_maxRecordSize = 2080;
    bool m_plainFile = false;
    int m_plainFirstBofType = 0;
    int m_codepageProperty = 0;
    int m_fileCodepage = 0;

    int m_firstRow = 0, m_lastRow = -1, m_firstCol = 0, m_lastCol = -1;

    QList<TXLSFont> m_fonts;
    std::vector<int> m_xfFormat;             // format number of each XF record
    std::vector<char> m_xfIsDate;            // the date test's answer per XF ...
    std::vector<quint32> m_xfDateGeneration; // ... valid while it equals m_formatGeneration
    quint32 m_formatGeneration = 1;
    QHash<int, bool> m_formatIsDate; // FORMAT number -> its first section is a date
    std::vector<std::unique_ptr<TExcelMask>> m_formats;
    QStringList m_names;
    QStringList m_externNames;
    QList<Sheet> m_sheets;
    QList<ExternSheet> m_externSheets;
    QList<bool> m_supbookInternal;
    QList<QRgb> m_palette;
    bool m_havePalette = false;
    std::vector<SharedString> m_sst;
    int m_sheetIndex = -1;

    // Record loop state
    std::vector<quint8> m_buffer;
    qint64 m_progressStep = 1;
    qint64 m_progressThreshold = 1;
    qint64 m_recordPos = 0;       // stream position of the current record's header
    qint64 m_sheetBofPos = -1;    // stream position of the current worksheet's BOF
    qint64 m_outOfOrderPos = -1;  // a record read again after the one that followed it
    qint64 m_resumePos = -1;      // where to go on after that record
    bool m_openSubstream = false; // between a BOF that is read and its EOF
    bool m_stop = false;
    int m_recordNo = 0;           // counted from 1, for messages
    qint64 m_formulaWorkLeft = 0; // what formula texts may still cost; -1 once used up

    bool m_stopped = false;
    QString m_stopReason;
    QStringList m_dropped;
};
