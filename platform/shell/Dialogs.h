// File, folder, colour and printer dialogs.
#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;

namespace dv::shell
{

struct FileDialogRequest {
    QString title;
    QString folder;               // start folder
    QString fileName;             // proposed name
    QString filter;               // "Bitmaps (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg"
    QString defaultSuffix;        // "jpg", added to a typed name without one
    bool mustExist = true;        // open: the file must exist
    bool confirmOverwrite = true; // save: ask before replacing a file
    bool operator==(const FileDialogRequest &) const = default;
};

// "Desc|*.a;*.b|Other|*.c" -> "Desc (*.a *.b);;Other (*.c)", the form Qt's dialogs take.
QString qtFileFilter(const QString &filter);

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // The chosen absolute path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const FileDialogRequest &request) = 0;
    virtual std::optional<QString> saveFile(const FileDialogRequest &request) = 0;
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &start) = 0;
    virtual std::optional<QColor> chooseColor(const QColor &initial) = 0;
};

class PrintDialogs
{
public:
    virtual ~PrintDialogs() = default;
    virtual QStringList printerNames() = 0;
    virtual QString defaultPrinterName() = 0;
    // The printer setup dialog on `printer`; false when cancelled (the printer is unchanged).
    virtual bool printerSetup(QPrinter &printer) = 0;
    // The strips along the paper's edges (mm) that `printer` cannot print on, for the paper and
    // orientation of `layout`; none for a printer that writes a PDF file.
    virtual QMarginsF unprintableMargins(QPrinter &printer, const QPageLayout &layout) = 0;
};

} // namespace dv::shell
