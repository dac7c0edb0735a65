// Code 128 symbols in subset B, encoded by libzint and drawn through QPainter, so that the same
// bars go to the screen, a printer or a PDF at any resolution.
//
// Only printable ASCII (32..126) is encodable in subset B; anything else is refused with a
// message, never passed on to the encoder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

namespace dv::barcode
{

struct Code128 {
    QString error;        // empty when the data was encoded
    QVector<QRectF> bars; // in module units: x from the left edge, width in modules; y 0, height 1
    double modules = 0;   // width of the symbol in modules, quiet zones not included
    bool ok() const { return error.isEmpty() && modules > 0; }
};

// Encodes `data` (printable ASCII) as Code 128 subset B.
Code128 encodeCode128(const QByteArray &data);

// Draws the bars of `symbol` black into `target`, stretched to its width and height; nothing
// is drawn for a symbol that failed to encode. The caller leaves room for the quiet zones
// (10 modules either side) around `target`.
void drawCode128(QPainter &painter, const QRectF &target, const Code128 &symbol);

// A white image with the symbol, `moduleWidth` pixels a module, `height` pixels high, and quiet
// zones of 10 modules either side; a null image when the data cannot be encoded.
QImage code128Image(const QByteArray &data, int moduleWidth, int height);

} // namespace dv::barcode
