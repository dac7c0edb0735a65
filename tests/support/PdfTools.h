// The independent judges of printed reports: poppler's pdfinfo, pdftotext and pdftoppm, and
// zbarimg for barcodes. Each returns an empty result when the tool fails.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dv::test
{

// Pages of the PDF file, -1 when pdfinfo cannot read it.
int pdfPageCount(const QString &pdf);
// The text of the PDF (all pages; pages separated by form feeds). With layout the words keep
// their places on the line, so that columns and rows can be told apart.
QString pdfText(const QString &pdf, bool layout = false);
// The text of one page (from 1).
QString pdfPageText(const QString &pdf, int page, bool layout = false);
// A word of a page as pdftotext -bbox finds it, its box in millimetres from the paper's top
// left corner.
struct PdfWord {
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};
// The words of one page (from 1), in the order pdftotext reads them.
QList<PdfWord> pdfWords(const QString &pdf, int page);
// Renders one page (from 1) to a PNG at the given resolution; returns its path (beside the
// PDF), or empty.
QString pdfPagePng(const QString &pdf, int page, int dpi);
// Every Code 128 symbol that zbarimg finds in the picture, in its order.
QStringList code128InImage(const QString &png);

} // namespace dv::test

class QWidget;
namespace dv::test
{
// Saves a picture of the widget as <name>.png in the folder named by DV_SHOT_DIR, when that is
// set, so that a developer can look at the windows the tests build.
void saveShot(QWidget &widget, const QString &name);
} // namespace dv::test
