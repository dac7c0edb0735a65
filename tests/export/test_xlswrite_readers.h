// Independent readers for the workbook writer's tests: Debian's python3-xlrd (run by the
// system's own interpreter, which holds that module) and Gnumeric's ssconvert. Both see the
// files as any spreadsheet user would, so the tests judge the writer by what others read.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace xlswtest
{

// What xlrd (formatting_info on) makes of a workbook: fonts, formats, XFs, styles, palette,
// and per sheet its name, size, default column width and every non-empty cell as
// [row, column, text, xf]. "log" holds xlrd's complaints.
inline const char *kXlrdScript = R"PY(
import io, json, sys, xlrd
from xlrd.formatting import FDT
log = io.StringIO()
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=log, verbosity=1)
out = {'biff': bk.biff_version, 'codepage': bk.codepage, 'fonts': [], 'xfs': [],
       'formats': {}, 'styles': {}, 'sheets': [],
       'palette': {str(k): list(v) for k, v in bk.colour_map.items() if v is not None}}
for f in bk.font_list:
    out['fonts'].append({'name': f.name, 'height': f.height, 'weight': f.weight,
                         'italic': f.italic, 'struck_out': f.struck_out,
                         'underline': f.underline_type, 'colour': f.colour_index,
                         'charset': f.character_set})
for x in bk.xf_list:
    b = x.border
    out['xfs'].append({'font': x.font_index, 'format': x.format_key, 'is_style': x.is_style,
                       'halign': x.alignment.hor_align, 'valign': x.alignment.vert_align,
                       'wrap': x.alignment.text_wrapped, 'locked': x.protection.cell_locked,
                       'hidden': x.protection.formula_hidden,
                       'pattern': x.background.fill_pattern,
                       'fore': x.background.pattern_colour_index,
                       'lines': [b.left_line_style, b.top_line_style, b.right_line_style,
                                 b.bottom_line_style],
                       'diag': [b.diag_down, b.diag_up, b.diag_line_style],
                       'fontflag': x._font_flag, 'formatflag': x._format_flag})
for k, f in bk.format_map.items():
    out['formats'][str(k)] = {'text': f.format_str, 'date': f.type == FDT}
out['styles'] = {k: list(v) for k, v in bk.style_name_map.items()}
for sh in bk.sheets():
    cells = []
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype != xlrd.XL_CELL_EMPTY:
                cells.append([r, c, cell.value, sh.cell_xf_index(r, c)])
    out['sheets'].append({'name': sh.name, 'nrows': sh.nrows, 'ncols': sh.ncols,
                          'defcolwidth': sh.defcolwidth, 'cells': cells})
out['log'] = log.getvalue()
print(json.dumps(out))
)PY";

inline QJsonObject readWithXlrd(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(kXlrdScript), path});
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

// The bytes of a file, empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cells of a sheet that xlrd read, as text by position.
inline QMap<QPair<int, int>, QString> xlrdCells(const QJsonObject &book, int sheet = 0)
{
    QMap<QPair<int, int>, QString> cells;
    const QJsonArray list = book[QStringLiteral("sheets")]
                                .toArray()
                                .at(sheet)
                                .toObject()[QStringLiteral("cells")]
                                .toArray();
    for (const QJsonValue &v : list) {
        const QJsonArray c = v.toArray();
        cells.insert({c.at(0).toInt(), c.at(1).toInt()}, c.at(2).toString());
    }
    return cells;
}

inline int xlrdCellXf(const QJsonObject &book, int row, int col, int sheet = 0)
{
    const QJsonArray list = book[QStringLiteral("sheets")]
                                .toArray()
                                .at(sheet)
                                .toObject()[QStringLiteral("cells")]
                                .toArray();
    for (const QJsonValue &v : list) {
        const QJsonArray c = v.toArray();
        if (c.at(0).toInt() == row && c.at(1).toInt() == col)
            return c.at(3).toInt();
    }
    return -1;
}

// Runs ssconvert on the workbook; the output's type follows the target's suffix. With
// perSheet every sheet goes to a file of its own, "%n" in the target naming its number.
inline bool ssconvert(const QString &source, const QString &target, bool perSheet = false)
{
    QStringList args{source, target};
    if (perSheet)
        args.prepend(QStringLiteral("--export-file-per-sheet"));
    QProcess p;
    p.start(QStringLiteral("ssconvert"), args);
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.exitCode() == 0;
}

// Minimal CSV reader for ssconvert's output: fields separated by commas, quoted with ".
inline QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != u'\r') {
            field += c;
            any = true;
        }
    }
    if (any)
        rows << (row << field);
    return rows;
}

// The first sheet as ssconvert reads it, converted to CSV.
inline QList<QStringList> readWithSsconvert(const QString &path)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    if (!ssconvert(path, csv))
        return {};
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseCsv(QString::fromUtf8(f.readAll()));
}

inline QString csvCell(const QList<QStringList> &rows, int row, int col)
{
    if (row >= rows.size() || col >= rows.at(row).size())
        return QString();
    return rows.at(row).at(col);
}

} // namespace xlswtest
