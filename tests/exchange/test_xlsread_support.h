// What the workbook reader reports, gathered per cell for the reader tests.
#pragma once

#include "exchange/XLSRead.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <tuple>
#include <vector>

namespace xlsread_test
{

inline QString fixture(const char *name)
{
    return QStringLiteral(DV_SOURCE_DIR "/tests/exchange/fixtures/") + QLatin1String(name);
}

inline QByteArray fixtureBytes(const char *name)
{
    QFile f(fixture(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// One record: header (id, length) and data.
inline QByteArray record(quint16 id, const QByteArray &data)
{
    QByteArray r;
    r.append(char(id & 0xFF)).append(char(id >> 8));
    r.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return r + data;
}

// A record header alone, for records whose data does not match their length.
inline QByteArray header(quint16 id, int length)
{
    QByteArray r;
    r.append(char(id & 0xFF)).append(char(id >> 8));
    r.append(char(length & 0xFF)).append(char(length >> 8));
    return r;
}

// Bytes written to a workbook file in a folder of its own.
struct TempFile {
    QTemporaryDir dir;
    QString path;
    explicit TempFile(const QByteArray &bytes, const QString &name = QStringLiteral("book.xls"))
    {
        path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

using Key = std::tuple<int, int, int>; // sheet, row, column

struct Cell {
    QString kind; // text, number, date, bool, blank, rich
    QString text;
    double number = 0;
    int xf = -1;
    bool formulaValue = false;
    TRecREFormatArray runs;
};

// Wires every event of a reader into maps; the sheet of a cell is the index of the last OnSheet
// (0 for plain files, which have none).
struct Capture {
    TXLSRead reader;
    std::map<Key, Cell> cells;
    std::map<Key, QString> formulas;
    QStringList sheetNames;
    std::vector<int> progress;
    QStringList prompts;
    int sheet = 0;
    bool answerYes = false;

    // withSheets: an OnSheet handler that reads every sheet; withDates: OnDateTimeCell set.
    explicit Capture(const QString &file, bool withSheets = true, bool withDates = true)
    {
        reader.FileName = file;
        TXLSRead *r = &reader;
        Q_UNUSED(r);
        reader.OnBlankCell = [this](TXLSRead *, int c, int row, int xf) {
            put(c, row, {QStringLiteral("blank"), {}, 0, xf, false, {}});
        };
        reader.OnBoolCell = [this](TXLSRead *, int c, int row, int xf, bool v, bool f) {
            put(c, row, {QStringLiteral("bool"), v ? "1" : "0", double(v), xf, f, {}});
        };
        reader.OnNumberCell = [this](TXLSRead *, int c, int row, int xf, double v, bool f) {
            put(c, row, {QStringLiteral("number"), {}, v, xf, f, {}});
        };
        if (withDates)
            reader.OnDateTimeCell = [this](TXLSRead *, int c, int row, int xf, double v, bool f) {
                put(c, row, {QStringLiteral("date"), {}, v, xf, f, {}});
            };
        reader.OnStringCell = [this](TXLSRead *, int c, int row, int xf, const QString &v, bool f) {
            put(c, row, {QStringLiteral("text"), v, 0, xf, f, {}});
        };
        reader.OnFormulaCell = [this](TXLSRead *, int c, int row, const QString &text) {
            formulas[{sheet, row, c}] = text;
        };
        reader.OnProgress = [this](TXLSRead *, int v) { progress.push_back(v); };
        reader.ErrorPrompt = [this](const QString &text, TXLSErrorButtons b) {
            prompts.append(
                (b == TXLSErrorButtons::Ok ? QStringLiteral("OK: ") : QStringLiteral("YesNo: ")) +
                text);
            return answerYes;
        };
        if (withSheets)
            reader.OnSheet = [this](TXLSRead *, const QString &name, int index, bool &readIt) {
                sheetNames.append(name);
                sheet = index;
                readIt = true;
            };
    }

    void put(int c, int row, Cell cell) { cells[{sheet, row, c}] = std::move(cell); }

    const Cell *at(int s, int row, int c) const
    {
        auto it = cells.find({s, row, c});
        return it == cells.end() ? nullptr : &it->second;
    }
};

} // namespace xlsread_test
