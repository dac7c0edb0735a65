// The workbook globals made from the writer's formats: number formats (FORMAT), cell formats
// (XF) with their fonts (FONT), the built-in styles (STYLE), the palette, and each sheet's page
// setup. Files of version 4.0 get a fixed set instead.
#include "export/XLSWInternal.h"
#include "export/XLSWrite.h"

#include <array>

namespace dv::xlsw
{

using namespace detail; // record ids and the record builder

namespace
{

// The default palette (indexes 8 to 63) as 0xRRGGBB, with light grey at index 47.
constexpr std::array<uint32_t, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xE3E3E3,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Number formats of the cell formats: TextFormat n (tf2Dec .. tfText) is number 163 + n, user
// formats follow from 173 on. Numbers below 164 belong to the built-in formats, which readers
// know by their number and may take instead of the text written here.
constexpr uint16_t kFirstFormat = 164;
constexpr uint16_t kFirstUserFormat = kFirstFormat + 9;
constexpr uint16_t kPercentBuiltIn = 9; // "0%", known to every reader without a record

// First XF of the built-in styles, which follow the cell formats.
constexpr int kFixedXfs = 16;
constexpr int kStyleXfs = 5;

// The fixed XF records: 0 to 14 style XFs, 15 the cell XF every format starts from.
constexpr std::array<uint8_t, 16> kXf0Biff5 = {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00,
                                               0xC0, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 16> kXf15Biff5 = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00,
                                                0xC0, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 20> kXf0Biff8 = {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
constexpr std::array<uint8_t, 20> kXf15Biff8 = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};

int styleXfFont(int xf)
{
    return (xf == 1 || xf == 2) ? 1 : (xf == 3 || xf == 4) ? 2 : 0;
}

// Little-endian field access inside a fixed XF image.
template <size_t N> uint32_t get32(const std::array<uint8_t, N> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
template <size_t N> void set32(std::array<uint8_t, N> &b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
template <size_t N> void set16(std::array<uint8_t, N> &b, size_t at, unsigned v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

QString currencySymbol(const XLSLocale &locale)
{
    // A symbol the 8-bit code page cannot show well is left out; measured in code page 1252,
    // so that the euro sign (0x80 there) stays.
    for (char32_t c : QStringView(locale.CurrencyString).toUcs4()) {
        const int b = detail::cp1252Byte(c);
        if (b < 0 || b > 185)
            return QString();
    }
    return locale.CurrencyString;
}

QString currencyFormat(const XLSLocale &locale, bool twoDecimals, bool redNegative = false)
{
    const QString sym = currencySymbol(locale);
    const QString num = QStringLiteral("#,##") + QLatin1String(twoDecimals ? "0.00" : "0");
    QString text;
    switch (locale.CurrencyFormat) {
    case 0:
        text = sym + ' ' + num;
        break;
    case 1:
        text = num + ' ' + sym;
        break;
    case 2:
        text = sym + "  " + num;
        break;
    case 3:
        text = num + "  " + sym;
        break;
    default:
        text = num;
        break;
    }
    text += ';';
    if (redNegative)
        text += QStringLiteral("[Red]");
    switch (locale.NegCurrFormat) {
    case 0:
        text += '(' + sym + num + ')';
        break;
    case 1:
        text += '-' + sym + num;
        break;
    case 2:
        text += sym + '-' + num;
        break;
    case 3:
        text += sym + num + '-';
        break;
    case 4:
        text += '(' + num + sym + ')';
        break;
    case 5:
        text += '-' + num + sym;
        break;
    case 6:
        text += num + '-' + sym;
        break;
    case 7:
        text += num + sym + '-';
        break;
    case 8:
        text += '-' + num + ' ' + sym;
        break;
    case 9:
        text += '-' + sym + ' ' + num;
        break;
    case 10:
        text += num + ' ' + sym + '-';
        break;
    case 11:
        text += sym + ' ' + num + '-';
        break;
    case 12:
        text += sym + " -" + num;
        break;
    case 13:
        text += num + "- " + sym;
        break;
    case 14:
        text += '(' + sym + ' ' + num + ')';
        break;
    case 15:
        text += '(' + num + ' ' + sym + ')';
        break;
    default:
        break;
    }
    return text;
}

// The number format of each TextFormat from tf2Dec to tfText.
QString fixedFormatText(const XLSLocale &locale, TTextFormat format)
{
    switch (format) {
    case TTextFormat::tf2Dec:
        return QStringLiteral("0.00");
    case TTextFormat::tf0Dec1000:
        return QStringLiteral("#,##0");
    case TTextFormat::tf2Dec1000:
        return QStringLiteral("#,##0.00");
    case TTextFormat::tfPercent:
        return QStringLiteral("0.00%");
    case TTextFormat::tfCurrency0Dec:
        return currencyFormat(locale, false);
    case TTextFormat::tfCurrency2Dec:
        return currencyFormat(locale, true);
    case TTextFormat::tfDate:
        return locale.ShortDateFormat;
    case TTextFormat::tfTime:
        return locale.ShortTimeFormat;
    default:
        return QStringLiteral("@");
    }
}

uint16_t fixedFormatNumber(TTextFormat format)
{
    return uint16_t(kFirstFormat - 1 + int(format));
}

// The number format of a cell format, 0 (general) when it has none.
uint16_t formatNumber(const TCellFormat &format, int index)
{
    if (format.TextFormat == TTextFormat::tfGeneral)
        return 0;
    if (format.TextFormat == TTextFormat::tfUser)
        return uint16_t(kFirstUserFormat + index);
    return fixedFormatNumber(format.TextFormat);
}

// The option word of a FONT record. Later versions give boldness by the weight field only.
unsigned fontOptions(const TExcelFont &font, bool boldBit)
{
    unsigned options = 0;
    if (boldBit && (font.Style & xfsBold))
        options |= 0x0001;
    if (font.Style & xfsItalic)
        options |= 0x0002;
    if (font.Style & xfsStrikeOut)
        options |= 0x0008;
    return options;
}

} // namespace

uint16_t colorIndex(TExcelColor color)
{
    // xcBlack, xcWhite and xcNoColor are fixed; xc1 .. xc38 take the palette from index 10,
    // xc40 .. xc55 the rest up to 63, and xc56 .. xc63 the eight basic colours 0 to 7.
    const int n = int(color);
    if (color == TExcelColor::xcBlack)
        return 8;
    if (color == TExcelColor::xcWhite)
        return 9;
    if (color == TExcelColor::xcNoColor)
        return 64;
    if (n <= 38)
        return uint16_t(9 + n);
    if (n <= 55)
        return uint16_t(8 + n);
    return uint16_t(n - 56);
}

int TFontList::Add(const TExcelFont &font)
{
    const qsizetype at = m_fonts.indexOf(font);
    if (at >= 0)
        return int(at);
    m_fonts.append(font);
    return int(m_fonts.size() - 1);
}

const TExcelFont &TFontList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw XLSWriteError(QStringLiteral("Font index out of range"));
    return m_fonts.at(index);
}

TCellFormat &TCellFormats::Add()
{
    TCellFormat &format = m_items.emplace_back();
    format.Name = QStringLiteral("Format ") + QString::number(m_items.size() - 1);
    return format;
}

// ---------------------------------------------------------------------------------------------
// 5.0/95 and 97/2000 globals

void TCustomXLSWrite::writeFormatRecords()
{
    const bool b8 = isBiff8();
    auto write = [&](uint16_t number, const QString &text) {
        Rec rec(Buffer(), MaxBuffsize());
        rec.u16(number);
        if (b8) {
            detail::putBiff8String(rec, text.left(255), 2);
        } else {
            const QByteArray bytes = detail::toCp1252(text.left(255));
            rec.u8(unsigned(bytes.size())).bytes(bytes);
        }
        WriteRecord(rFormat, rec.size());
    };
    for (int f = int(TTextFormat::tf2Dec); f <= int(TTextFormat::tfText); ++f)
        write(fixedFormatNumber(TTextFormat(f)), fixedFormatText(Locale, TTextFormat(f)));
    for (int i = 0; i < Formats.Count(); ++i) {
        if (Formats.Items(i).TextFormat == TTextFormat::tfUser)
            write(uint16_t(kFirstUserFormat + i), Formats.Items(i).TextFormatUser);
    }
}

void TCustomXLSWrite::writeXfRecords()
{
    const bool b8 = isBiff8();
    // The fixed style XFs and the cell XF go straight to the stream.
    for (int xf = 0; xf < 15; ++xf) {
        if (b8) {
            auto rec = kXf0Biff8;
            rec[0] = uint8_t(styleXfFont(xf));
            if (xf > 0)
                rec[9] = 0xF4;
            writeDirect(rXf, rec.data(), int(rec.size()));
        } else {
            auto rec = kXf0Biff5;
            rec[0] = uint8_t(styleXfFont(xf));
            if (xf > 0)
                rec[7] = 0xF4;
            writeDirect(rXf, rec.data(), int(rec.size()));
        }
    }
    if (b8)
        writeDirect(rXf, kXf15Biff8.data(), int(kXf15Biff8.size()));
    else
        writeDirect(rXf, kXf15Biff5.data(), int(kXf15Biff5.size()));

    // One XF per cell format, through the record writer.
    for (int i = 0; i < Formats.Count(); ++i) {
        const TCellFormat &f = Formats.Items(i);
        const uint16_t fmt = formatNumber(f, i);
        const int font = m_fonts.Add(f.Font) + (b8 ? 5 : 7);
        const bool fill = f.CellColor != TExcelColor::xcNoColor;
        const unsigned alc = unsigned(f.HorizAlignment);
        const unsigned alcV = unsigned(f.VertAlignment);
        const bool align = alc != 0 || alcV != 0 || f.WrapText;
        const TCellBorders sides = f.Border;
        unsigned prot = 0x0001; // locked, as the cell XF
        if (f.Protection & cpLocked)
            prot |= 0x0001;
        if (f.Protection & cpHidden)
            prot |= 0x0002;

        if (b8) {
            auto x = kXf15Biff8;
            uint8_t attr = 0;
            set16(x, 0, unsigned(font));
            attr |= 0x08; // fAtrFnt
            if (fmt) {
                set16(x, 2, fmt);
                attr |= 0x04;
            }
            if (fill) {
                uint32_t w = get32(x, 14);
                w = (w & ~(0x3Fu << 26)) | (1u << 26);
                set32(x, 14, w);
                const unsigned pat = (unsigned(x[18]) | unsigned(x[19]) << 8) & ~0x7Fu;
                set16(x, 18, pat | colorIndex(f.CellColor));
                attr |= 0x40;
            }
            if (sides) {
                uint32_t a = get32(x, 10);
                uint32_t b = get32(x, 14);
                if (sides & cbLeft)
                    a |= 1u | (8u << 16);
                if (sides & cbRight)
                    a |= (1u << 4) | (8u << 23);
                if (sides & cbTop) {
                    a |= 1u << 8;
                    b |= 8u;
                }
                if (sides & cbBottom) {
                    a |= 1u << 12;
                    b |= 8u << 7;
                }
                if (sides & cbDiag) {
                    a |= 3u << 30;
                    b |= (8u << 14) | (1u << 21);
                }
                set32(x, 10, a);
                set32(x, 14, b);
                attr |= 0x20;
            }
            x[6] = uint8_t(alc | (f.WrapText ? 0x08 : 0) | (alcV << 4));
            if (align)
                attr |= 0x10;
            if (f.Protection) {
                set16(x, 4, prot);
                attr |= 0x80;
            }
            x[9] = attr;
            Rec(Buffer(), MaxBuffsize()).bytes(x.data(), int(x.size()));
        } else {
            auto x = kXf15Biff5;
            unsigned word6 = unsigned(x[6]) | unsigned(x[7]) << 8;
            set16(x, 0, unsigned(font));
            word6 |= 1u << 11; // fAtrFnt: the cell's own font, not the style's
            if (fmt) {
                set16(x, 2, fmt);
                word6 |= 1u << 10;
            }
            if (fill) {
                uint32_t w = get32(x, 8);
                w = (w & ~0x7Fu & ~(0x3Fu << 16)) | colorIndex(f.CellColor) | (1u << 16);
                set32(x, 8, w);
                word6 |= 1u << 14;
            }
            if (sides) {
                uint32_t a = get32(x, 8);
                uint32_t b = get32(x, 12);
                a |= 64u << 25;                              // bottom colour: automatic
                b |= (64u << 9) | (64u << 16) | (64u << 23); // top, left, right
                if (sides & cbBottom)
                    a |= 1u << 22;
                if (sides & cbTop)
                    b |= 1u;
                if (sides & cbLeft)
                    b |= 1u << 3;
                if (sides & cbRight)
                    b |= 1u << 6;
                set32(x, 8, a);
                set32(x, 12, b);
                word6 |= 1u << 13;
            }
            // Only the alignment fields are reset; the attribute flags share this word.
            word6 = (word6 & ~0x7Fu) | alc | (f.WrapText ? 0x08 : 0) | (alcV << 4);
            if (align)
                word6 |= 1u << 12;
            if (f.Protection) {
                set16(x, 4, prot);
                word6 |= 1u << 15;
            }
            set16(x, 6, word6);
            Rec(Buffer(), MaxBuffsize()).bytes(x.data(), int(x.size()));
        }
        WriteRecord(rXf, b8 ? 20 : 16);
    }
    m_cellXfCount = Formats.Count();

    // The style XFs of the built-in styles Comma, Comma [0], Currency, Currency [0] and
    // Percent. They follow the cell formats, because those take XF 16 onwards.
    static const uint16_t styleFormats[kStyleXfs] = {
        fixedFormatNumber(TTextFormat::tf2Dec1000), fixedFormatNumber(TTextFormat::tf0Dec1000),
        fixedFormatNumber(TTextFormat::tfCurrency2Dec),
        fixedFormatNumber(TTextFormat::tfCurrency0Dec), kPercentBuiltIn};
    for (uint16_t fmt : styleFormats) {
        if (b8) {
            auto rec = kXf0Biff8;
            set16(rec, 2, fmt);
            rec[9] = 0xF8;
            writeDirect(rXf, rec.data(), int(rec.size()));
        } else {
            auto rec = kXf0Biff5;
            set16(rec, 2, fmt);
            rec[7] = 0xF8;
            writeDirect(rXf, rec.data(), int(rec.size()));
        }
    }
}

void TCustomXLSWrite::writeFontRecords()
{
    const bool b8 = isBiff8();
    auto write = [&](const TExcelFont &font) {
        Rec rec(Buffer(), MaxBuffsize());
        static constexpr uint8_t underline[] = {0x00, 0x01, 0x02, 0x21, 0x22};
        rec.u16(unsigned(font.Size * 20))
            .u16(fontOptions(font, false))
            .u16(colorIndex(font.Color))
            .u16((font.Style & xfsBold) ? 700 : 400)
            .u16(0)
            .u8(underline[int(font.Underline)])
            .u8(0)
            .u8(font.Charset)
            .u8(0);
        const QString name = font.Name.left(255);
        if (b8) {
            // The name always as UTF-16 (option byte 1).
            rec.u8(unsigned(name.size())).u8(1);
            for (QChar c : name)
                rec.u16(c.unicode());
        } else {
            const QByteArray bytes = detail::toCp1252(name);
            rec.u8(unsigned(bytes.size())).bytes(bytes);
        }
        WriteRecord(rFont, rec.size());
    };
    // File font 4 does not exist: the default font fills 0 to 3 (and 5, 6 in 5.0/95 files).
    for (int i = 0; i < (b8 ? 4 : 6); ++i)
        write(Font);
    for (int i = 0; i < m_fonts.Count(); ++i)
        write(m_fonts.Items(i));
}

void TCustomXLSWrite::writeStyleAndPalette()
{
    const unsigned first = unsigned(kFixedXfs + m_cellXfCount);
    // Built-in style id for each style XF, and Normal on XF 0.
    const struct {
        unsigned xf;
        uint8_t builtIn;
    } styles[] = {{first, 3},     {first + 1, 6}, {first + 2, 4},
                  {first + 3, 7}, {0, 0},         {first + 4, 5}};
    for (const auto &s : styles) {
        const uint8_t rec[4] = {uint8_t(s.xf), uint8_t(0x80 | (s.xf >> 8)), s.builtIn, 0xFF};
        writeDirect(rStyle, rec, 4);
    }
    QByteArray palette;
    palette.append(char(kPalette.size())).append('\0');
    for (uint32_t rgb : kPalette)
        palette.append(char(rgb >> 16)).append(char(rgb >> 8)).append(char(rgb)).append('\0');
    writeDirect(rPalette, palette);
}

void TCustomXLSWrite::writePageSetup()
{
    const TPageSetup &p = PageSetup;
    const std::pair<uint16_t, double> margins[] = {{rLeftMargin, p.MarginLeft},
                                                   {rRightMargin, p.MarginRight},
                                                   {rTopMargin, p.MarginTop},
                                                   {rBottomMargin, p.MarginBottom}};
    for (const auto &[id, value] : margins) {
        if (value >= 0) {
            Rec(Buffer(), MaxBuffsize()).f64(value);
            WriteRecord(id, 8);
        }
    }
    Rec(Buffer(), MaxBuffsize())
        .u16(0)
        .u16(p.ScalingFactor)
        .u16(p.StartingPage)
        .u16(1)
        .u16(1)
        .u16(unsigned(p.Options.toInt()))
        .u16(600)
        .u16(600)
        .f64(p.HeaderMargin)
        .f64(p.FooterMargin)
        .u16(p.Copies);
    WriteRecord(rSetup, 34);
}

// ---------------------------------------------------------------------------------------------
// 4.0 files

void TCustomXLSWrite::writeBiff4Globals()
{
    // The fixed XFs refer to fonts 0, 1, 2 and 5 and to number formats up to 13, so the file
    // carries those: the default font (file font 4 does not exist) and the first fourteen
    // number formats, which a 4.0 file numbers by their order.
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = detail::toCp1252(Font.Name.left(255));
        Rec rec(Buffer(), MaxBuffsize());
        rec.u16(unsigned(Font.Size * 20)).u16(fontOptions(Font, true)).u16(colorIndex(Font.Color));
        rec.u8(unsigned(name.size())).bytes(name);
        writeDirect(rFont4, Buffer(), rec.size());
    }
    const QString formats[] = {
        QStringLiteral("General"),
        QStringLiteral("0"),
        QStringLiteral("0.00"),
        QStringLiteral("#,##0"),
        QStringLiteral("#,##0.00"),
        currencyFormat(Locale, false),
        currencyFormat(Locale, false, true),
        currencyFormat(Locale, true),
        currencyFormat(Locale, true, true),
        QStringLiteral("0%"),
        QStringLiteral("0.00%"),
        QStringLiteral("0.00E+00"),
        Locale.ShortDateFormat,
        Locale.ShortTimeFormat,
    };
    for (const QString &text : formats) {
        const QByteArray bytes = detail::toCp1252(text.left(255));
        Rec rec(Buffer(), MaxBuffsize());
        rec.u16(0).u8(unsigned(bytes.size())).bytes(bytes);
        writeDirect(rFormat, Buffer(), rec.size());
    }

    static constexpr uint8_t xf0[12] = {0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00,
                                        0x00, 0xCE, 0x00, 0x00, 0x00, 0x00};
    static constexpr uint8_t xf15[12] = {0x00, 0x00, 0x01, 0x00, 0x20, 0x00,
                                         0x00, 0xCE, 0x00, 0x00, 0x00, 0x00};
    static constexpr int fonts[15] = {0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int xf = 0; xf < 15; ++xf) {
        uint8_t rec[12];
        std::copy(std::begin(xf0), std::end(xf0), rec);
        rec[0] = uint8_t(fonts[xf]);
        if (xf > 0)
            rec[5] = 0xF4;
        writeDirect(rXf4, rec, 12);
    }
    writeDirect(rXf4, xf15, 12);
    for (uint8_t fmt : {8, 6, 12, 10, 13}) {
        const uint8_t rec[12] = {0x05, fmt,  0xF5, 0xFF, 0x20, 0xF8,
                                 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00};
        writeDirect(rXf4, rec, 12);
    }
}

} // namespace dv::xlsw
