/*
 * Checks that the data is printable ASCII, has libzint encode it as Code 128 subset B into a
 * vector outline, and turns the bar rectangles into module units in a Code128 value. drawCode128
 * scales those units to a target rectangle, and code128Image combines both with white quiet zones
 * around the symbol. Every failure ends in the error text of the result or a null image, never in
 * an exception.
 */
#include "platform/barcode/Code128.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace dv::barcode
{

namespace
{
struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
// The width of the quiet zone on each side in modules; only code128Image adds it, drawCode128
// leaves it to its caller.
constexpr int QuietModules = 10;
} // namespace

Code128 encodeCode128(const QByteArray &data)
{
    Code128 result;
    if (data.isEmpty()) {
        result.error = QStringLiteral("Kein Inhalt für den Barcode");
        return result;
    }
    // Checked before any encoder is created, so the first offending byte is named in two hex
    // digits; a tab, for example, gives 0x09.
    for (char c : data) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) {
            result.error = QStringLiteral("Zeichen im Barcode nicht darstellbar: 0x%1")
                               .arg(u, 2, 16, QLatin1Char('0'));
            return result;
        }
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        result.error = QStringLiteral("Barcode konnte nicht erzeugt werden");
        return result;
    }
    symbol->symbology = BARCODE_CODE128B;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
        static_cast<int>(data.size()), 0);
    // A return code below ZINT_ERROR is only a warning and still counts as success; a missing
    // vector or a width of zero fails as well.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) {
        result.error = QStringLiteral("Barcode konnte nicht erzeugt werden: %1")
                           .arg(QString::fromLatin1(symbol->errtxt));
        return result;
    }
    // The vector's units are the encoder's; bring them to modules by the symbol's width.
    const double unitsPerModule = symbol->vector->width / symbol->width;
    // Guards the divisions below. Example: a vector 200 units wide for a symbol of 100 modules
    // gives 2, so a bar at x 22 and 4 wide becomes x 11 and 2 modules wide.
    if (unitsPerModule <= 0) {
        result.error = QStringLiteral("Barcode konnte nicht erzeugt werden");
        return result;
    }
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour != -1)
            continue; // only the bars, not the background
        result.bars.push_back(QRectF(r->x / unitsPerModule, 0, r->width / unitsPerModule, 1));
    }
    result.modules = symbol->width;
    return result;
}

void drawCode128(QPainter &painter, const QRectF &target, const Code128 &symbol)
{
    if (!symbol.ok() || target.isEmpty())
        return;
    // Pixels per module. Example: a target 300 wide over 150 modules gives 2, and each bar is
    // stretched to the target's full height.
    const double scale = target.width() / symbol.modules;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : symbol.bars)
        painter.drawRect(QRectF(target.left() + bar.left() * scale, target.top(),
                                bar.width() * scale, target.height()));
    painter.restore();
}

QImage code128Image(const QByteArray &data, int moduleWidth, int height)
{
    const Code128 symbol = encodeCode128(data);
    if (!symbol.ok() || moduleWidth <= 0 || height <= 0)
        return {};
    // Example: 57 modules at 2 pixels each give (57 + 20) * 2 = 154 pixels, with the bars drawn
    // from x 20 to x 134.
    const int width = static_cast<int>((symbol.modules + 2 * QuietModules) * moduleWidth);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawCode128(painter,
                QRectF(QuietModules * moduleWidth, 0, symbol.modules * moduleWidth, height),
                symbol);
    return image;
}

} // namespace dv::barcode
