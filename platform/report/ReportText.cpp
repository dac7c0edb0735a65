// Fitting texts to their rectangles: lines, the "…" of a text that is cut, and growth.
//
// Texts are measured once, at the resolution of the PDF output, and the lines found there are
// the lines every output prints: the PDF file, a printer and the preview show the same words on
// the same lines. Each output draws the lines without clipping them, so that a text measured to
// fit is never shaved by a device whose glyphs come out a hair wider.
#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace dv::report
{

namespace
{

constexpr double kMeasureDpi = 600;
constexpr double kDotsPerMm = kMeasureDpi / 25.4;
constexpr double kTolerance = 0.01; // mm
const QChar kEllipsis(0x2026);

// Widths of the texts of the few fonts a report uses, remembered: labels print the same
// captions and the same wine's values many times over.
class TextMeasure
{
public:
    TextMeasure() : m_device(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
        const int dpm = qRound(kMeasureDpi / 0.0254);
        m_device.setDotsPerMeterX(dpm);
        m_device.setDotsPerMeterY(dpm);
    }

    double width(const QFont &font, const QString &text)
    {
        Entry &e = entry(font);
        const auto it = e.widths.constFind(text);
        if (it != e.widths.cend())
            return *it;
        if (e.widths.size() > kMaxRemembered)
            e.widths.clear();
        const double w = e.metrics.horizontalAdvance(text) / kDotsPerMm;
        e.widths.insert(text, w);
        return w;
    }

    double lineHeight(const QFont &font) { return entry(font).lineHeight; }

    QString elided(const QFont &font, const QString &text, double widthMm)
    {
        QString out =
            entry(font).metrics.elidedText(text, Qt::ElideRight, widthMm * kDotsPerMm);
        if (out.isEmpty())
            out = kEllipsis; // not even one letter fits: the mark alone says something is there
        return out;
    }

    // Every line of the text wrapped at `widthMm`: at blanks, within a word that is longer
    // than a line, and at line breaks.
    QStringList wrap(const QFont &font, const QString &text, double widthMm)
    {
        QTextLayout layout(text, font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(widthMm * kDotsPerMm);
            QString part = text.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
        return lines;
    }

private:
    static constexpr qsizetype kMaxRemembered = 50000;

    struct Entry {
        QFont font;
        QFontMetricsF metrics;
        double lineHeight;
        QHash<QString, double> widths;
    };

    Entry &entry(const QFont &font)
    {
        if (m_last && m_last->font == font)
            return *m_last;
        for (auto &e : m_entries)
            if (e->font == font)
                return *(m_last = e.get());
        QFontMetricsF metrics(font, &m_device);
        m_entries.push_back(std::make_unique<Entry>(
            Entry{font, metrics, metrics.lineSpacing() / kDotsPerMm, {}}));
        return *(m_last = m_entries.back().get());
    }

    QImage m_device;
    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry *m_last = nullptr;
};

TextMeasure &measure()
{
    static TextMeasure instance;
    return instance;
}

bool hasBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Line breaks as the text layout knows them.
QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

QString onOneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

double TextElement::fit(bool mayGrow)
{
    fitted = true;
    cut = false;
    lines.clear();
    TextMeasure &m = measure();
    lineHeight = m.lineHeight(font);
    if (text.isEmpty())
        return 0;
    const double w = rect.width();
    if (!wordWrap && !canGrow) {
        const QString one = hasBreak(text) ? onOneLine(text) : text;
        if (m.width(font, one) <= w + kTolerance) {
            lines << one;
        } else {
            lines << m.elided(font, one, w);
            cut = true;
        }
        return 0;
    }
    if (!hasBreak(text) && m.width(font, text) <= w + kTolerance)
        lines << text;
    else
        lines = m.wrap(font, withLineSeparators(text), w);
    if (canGrow && mayGrow)
        return std::max(0.0, lines.size() * lineHeight - rect.height());
    const qsizetype room =
        std::max<qsizetype>(1, qsizetype(std::floor((rect.height() + kTolerance) / lineHeight)));
    if (lines.size() > room) {
        const QString rest = lines.mid(room - 1).join(QLatin1Char(' '));
        lines = lines.mid(0, room - 1);
        lines << m.elided(font, rest, w);
        cut = lines.back() != rest;
    }
    return 0;
}

std::unique_ptr<Element> TextElement::splitAt(double y)
{
    if (!fitted || !canGrow || lineHeight <= 0)
        return nullptr;
    const qsizetype keep = qsizetype(std::floor(y / lineHeight + 1e-6));
    if (keep < 1 || keep >= lines.size())
        return nullptr;
    auto rest = std::make_unique<TextElement>(*this);
    rest->lines = lines.mid(keep);
    rest->rect = QRectF(rect.left(), 0, rect.width(), rest->lines.size() * lineHeight);
    lines = lines.mid(0, keep);
    rect.setHeight(y);
    return rest;
}

QString TextElement::printedText() const
{
    return fitted ? lines.join(QLatin1Char(' ')) : text;
}

void TextElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    if (!fitted) {
        TextElement copy(*this);
        copy.fit(false);
        copy.paint(painter, target, dotsPerMm);
        return;
    }
    if (lines.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    const int noClip = Qt::TextDontClip;
    if (lines.size() == 1) {
        painter.drawText(target, int(alignment) | noClip, lines.front());
        return;
    }
    // A block of lines, placed in the rectangle as the alignment says; a growing text starts
    // at the top.
    const double pitch = lineHeight * dotsPerMm;
    const double block = pitch * lines.size();
    double top = target.top();
    if (!canGrow) {
        if (alignment & Qt::AlignBottom)
            top = target.bottom() - block;
        else if (alignment & Qt::AlignVCenter)
            top = target.top() + (target.height() - block) / 2;
    }
    const int flags = int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | noClip;
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(target.left(), top + i * pitch, target.width(), pitch), flags,
                         lines[i]);
}

double CheckBoxElement::fit(bool)
{
    // The caption's room: right of the box (as wide as the rectangle is high) and a gap.
    const double room = rect.width() - std::min(rect.height(), rect.width()) - 1.0;
    if (!caption.isEmpty() && measure().width(font, caption) > room + kTolerance)
        caption = measure().elided(font, caption, std::max(0.0, room));
    return 0;
}

} // namespace dv::report
