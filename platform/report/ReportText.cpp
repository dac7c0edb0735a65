// Fitting texts to their rectangles: lines, the "…" of a text that is cut, and growth.
//
// Texts are measured once, at the resolution of the PDF output, and the lines found there are
// the lines every output prints: the PDF file, a printer and the preview show the same words on
// the same lines. Each output draws the lines without clipping them, so that a text measured to
// fit is never shaved by a device whose glyphs come out a hair wider.
#include "platform/report/ReportText.h"
#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace dv::report
{

namespace
{

constexpr double kMeasureDpi = 600;
constexpr double kDotsPerMm = kMeasureDpi / 25.4;
constexpr double kTolerance = 0.01; // mm
const QChar kEllipsis(0x2026);
const QChar kBreakAfter(0x200B); // zero-width space

// Whether two fonts are the same; the cheap properties first, since a report's fonts differ in
// size or weight and comparing them whole costs more than measuring a short text.
bool sameFont(const QFont &a, const QFont &b)
{
    return a.pointSizeF() == b.pointSizeF() && a.weight() == b.weight() &&
           a.italic() == b.italic() && a.strikeOut() == b.strikeOut() &&
           a.underline() == b.underline() && a == b;
}

// The glyphs of a line as a device prints them, remembered per device resolution: shaping a
// text costs more than drawing it, and a report draws the same captions and values again and
// again. Measuring uses the same glyphs, at the resolution of the PDF output.
class GlyphCache
{
public:
    // One run of glyphs of one font.
    struct Piece {
        QRawFont font;
        bool decorated = false; // underline or strike-out: drawn with its text, not gathered
        QGlyphRun run;
        std::vector<quint32> glyphs; // without blanks (see shape)
        std::vector<QPointF> positions;
    };
    struct Shaped {
        std::vector<Piece> pieces;
        double width = 0;  // device units
        double height = 0; // device units
    };

    // The shaped line; it stays valid while the caller holds it.
    const std::shared_ptr<const Shaped> &shape(const QFont &font, const QString &text,
                                               const QPaintDevice *device)
    {
        Level &l = level(device ? device->logicalDpiY() : 0);
        FontEntry &f = entry(l, font);
        const auto it = f.lines.constFind(text);
        if (it != f.lines.cend())
            return *it;
        if (f.lines.size() > kMaxRemembered)
            f.lines.clear();
        QTextLayout layout(text, font, const_cast<QPaintDevice *>(device));
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        Shaped shaped;
        if (line.isValid()) {
            line.setNumColumns(int(text.size()));
            line.setPosition(QPointF(0, 0));
            shaped.width = line.naturalTextWidth();
            shaped.height = line.height();
        }
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            Piece piece;
            piece.font = run.rawFont();
            piece.decorated = run.underline() || run.overline() || run.strikeOut();
            piece.run = run;
            // A blank has no ink: its glyph is left out of gathered text, the gap it leaves is
            // what readers of the file take for a blank.
            const QList<quint32> blank = run.rawFont().glyphIndexesForString(QStringLiteral(" "));
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                if (!blank.isEmpty() && glyphs[g] == blank.front())
                    continue;
                piece.glyphs.push_back(glyphs[g]);
                piece.positions.push_back(positions[g]);
            }
            shaped.pieces.push_back(std::move(piece));
        }
        return *f.lines.insert(text, std::make_shared<const Shaped>(std::move(shaped)));
    }

private:
    static constexpr qsizetype kMaxRemembered = 20000;
    static constexpr std::size_t kLevels = 3; // the PDF's, a printer's and the preview's

    struct FontEntry {
        QFont font;
        QHash<QString, std::shared_ptr<const Shaped>> lines;
    };
    struct Level {
        int dpi = 0;
        std::vector<std::unique_ptr<FontEntry>> fonts;
        FontEntry *last = nullptr;
    };

    Level &level(int dpi)
    {
        if (m_current && m_current->dpi == dpi)
            return *m_current;
        for (auto &l : m_levels)
            if (l->dpi == dpi)
                return *(m_current = l.get());
        // A new resolution (the preview zoomed) replaces the one used longest ago.
        if (m_levels.size() >= kLevels)
            m_levels.erase(m_levels.begin());
        m_levels.push_back(std::make_unique<Level>());
        m_levels.back()->dpi = dpi;
        return *(m_current = m_levels.back().get());
    }

    static FontEntry &entry(Level &l, const QFont &font)
    {
        if (l.last && sameFont(l.last->font, font))
            return *l.last;
        for (auto &e : l.fonts)
            if (sameFont(e->font, font))
                return *(l.last = e.get());
        l.fonts.push_back(std::make_unique<FontEntry>(FontEntry{font, {}}));
        return *(l.last = l.fonts.back().get());
    }

    std::vector<std::unique_ptr<Level>> m_levels;
    Level *m_current = nullptr;
};

GlyphCache &glyphCache()
{
    static GlyphCache cache;
    return cache;
}

// The measures of the few fonts a report uses: widths (from the glyph cache), line pitch, cut
// and wrapped lines, at the resolution of the PDF output.
class TextMeasure
{
public:
    TextMeasure() : m_device(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
        const int dpm = qRound(kMeasureDpi / 0.0254);
        m_device.setDotsPerMeterX(dpm);
        m_device.setDotsPerMeterY(dpm);
    }

    // The glyphs of a line as the PDF output draws them, and its width.
    const std::shared_ptr<const GlyphCache::Shaped> &shaped(const QFont &font, const QString &text)
    {
        return glyphCache().shape(font, text, &m_device);
    }
    static double width(const GlyphCache::Shaped &line) { return line.width / kDotsPerMm; }
    double width(const QFont &font, const QString &text) { return width(*shaped(font, text)); }

    double lineHeight(const QFont &font) { return entry(font).lineHeight; }

    QString elided(const QFont &font, const QString &text, double widthMm)
    {
        QString out = entry(font).metrics.elidedText(text, Qt::ElideRight, widthMm * kDotsPerMm);
        if (out.isEmpty())
            out = kEllipsis; // not even one letter fits: the mark alone says something is there
        return out;
    }

    // Every line of the text wrapped at `widthMm`: where a line may break between words (at
    // blanks, after a hyphen or a slash, and after the "\" between the parts of an origin), at
    // line breaks, and within a word only when the word alone is wider than a line.
    QStringList wrap(const QFont &font, const QString &text, double widthMm)
    {
        QHash<QString, QStringList> &known = entry(font).wrapped[qRound64(widthMm * 1000)];
        const auto it = known.constFind(text);
        if (it != known.cend())
            return *it;
        if (known.size() > kMaxRemembered)
            known.clear();
        return *known.insert(text, wrapNow(font, text, widthMm));
    }

private:
    QStringList wrapNow(const QFont &font, const QString &original, double widthMm)
    {
        // "Deutschland\Mosel\Kirchberg" is three words to a reader, one to the line breaking
        // rules; a zero-width space after each "\" lets the line break there.
        QString text = original;
        text.replace(QLatin1Char('\\'), QString(QLatin1Char('\\')) + kBreakAfter);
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
            part.remove(kBreakAfter);
            while (!part.isEmpty() &&
                   (part.back().isSpace() || part.back() == QChar::LineSeparator))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
        return lines;
    }

    static constexpr qsizetype kMaxRemembered = 50000;

    struct Entry {
        QFont font;
        QFontMetricsF metrics;
        double lineHeight;
        QHash<qint64, QHash<QString, QStringList>> wrapped; // by width in µm
    };

    Entry &entry(const QFont &font)
    {
        if (m_last && sameFont(m_last->font, font))
            return *m_last;
        for (auto &e : m_entries)
            if (sameFont(e->font, font))
                return *(m_last = e.get());
        QFontMetricsF metrics(font, &m_device);
        // Lines 1.2 times the type size apart, as print sets them; some fonts ask for far more
        // room (up to 1.4 times), which would leave a two-line slot one line.
        double pitch = metrics.height() / kDotsPerMm;
        if (font.pointSizeF() > 0)
            pitch = std::min(pitch, 1.2 * font.pointSizeF() * 25.4 / 72);
        m_entries.push_back(std::make_unique<Entry>(Entry{font, metrics, pitch, {}}));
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

// The batch open on the painter being used, if any (see ReportText.h).
struct Gathered {
    QRawFont font;
    QRgb color = 0;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
};

struct BatchState {
    detail::TextBatch *batch = nullptr;
    QPainter *painter = nullptr;
    bool snap = false; // glyphs placed on whole device units
    std::vector<Gathered> runs;
    std::size_t used = 0; // runs holding glyphs; the others keep their room for the next page
};

BatchState &batchState()
{
    static BatchState state;
    return state;
}

// Adds a shaped run at `at` to the open batch; false when there is none for this painter or
// the run draws lines of its own (underline, strike-out), which must stay with their text.
bool gather(QPainter &painter, const GlyphCache::Piece &piece, const QPointF &at)
{
    BatchState &state = batchState();
    if (!state.batch || state.painter != &painter || piece.decorated)
        return false;
    const QRgb color = painter.pen().color().rgba();
    const auto used = state.runs.begin() + std::ptrdiff_t(state.used);
    auto it = std::find_if(state.runs.begin(), used, [&](const Gathered &g) {
        return g.color == color && g.font == piece.font;
    });
    if (it == used) {
        if (state.used == state.runs.size())
            state.runs.emplace_back();
        it = state.runs.begin() + std::ptrdiff_t(state.used++);
        it->font = piece.font;
        it->color = color;
    }
    it->glyphs.insert(it->glyphs.end(), piece.glyphs.cbegin(), piece.glyphs.cend());
    if (state.snap) {
        // On a fine device (a PDF file, a printer) a glyph a hair off its place is not seen,
        // and whole numbers make a PDF's text much shorter. Places on a page are positive.
        for (const QPointF &p : piece.positions)
            it->positions.emplace_back(double(qint64(p.x() + at.x() + 0.5)),
                                       double(qint64(p.y() + at.y() + 0.5)));
    } else {
        for (const QPointF &p : piece.positions)
            it->positions.push_back(p + at);
    }
    return true;
}

// One line of text in `box` as drawText would place it (the alignment's horizontal and
// vertical parts), never clipped.
void drawLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
              const GlyphCache::Shaped *measured = nullptr)
{
    // The glyphs the text was measured with serve a device of the measuring resolution.
    const GlyphCache::Shaped &shaped =
        measured && painter.device() && painter.device()->logicalDpiY() == int(kMeasureDpi)
            ? *measured
            : *glyphCache().shape(painter.font(), text, painter.device());
    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - shaped.width;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - shaped.width) / 2;
    double y = box.top();
    if (alignment & Qt::AlignBottom)
        y = box.bottom() - shaped.height;
    else if (alignment & Qt::AlignVCenter)
        y = box.top() + (box.height() - shaped.height) / 2;
    for (const GlyphCache::Piece &piece : shaped.pieces)
        if (!gather(painter, piece, QPointF(x, y)))
            painter.drawGlyphRun(QPointF(x, y), piece.run);
}

// The top of a block of lines `block` high in `box`, placed as the alignment says; a block
// taller than the box starts at its top.
double blockTop(const QRectF &box, Qt::Alignment alignment, double block)
{
    if (block >= box.height())
        return box.top();
    if (alignment & Qt::AlignBottom)
        return box.bottom() - block;
    if (alignment & Qt::AlignVCenter)
        return box.top() + (box.height() - block) / 2;
    return box.top();
}

// The words of one printed line whose slot (as wide as the element, as high as the line) is
// `slot`, placed in it as the alignment says.
void addWords(std::vector<PrintedWord> &words, const QFont &font, const QString &line,
              const QRectF &slot, Qt::Alignment alignment)
{
    TextMeasure &m = measure();
    const double width = m.width(font, line);
    double x = slot.left();
    if (alignment & Qt::AlignRight)
        x = slot.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = slot.left() + (slot.width() - width) / 2;
    for (qsizetype at = 0; at < line.size();) {
        if (line[at].isSpace()) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < line.size() && !line[end].isSpace())
            ++end;
        const QString word = line.mid(at, end - at);
        const double left = x + (at > 0 ? m.width(font, line.left(at)) : 0.0);
        words.push_back({word, QRectF(left, slot.top(), m.width(font, word), slot.height())});
        at = end;
    }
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

namespace detail
{

TextBatch::TextBatch(QPainter &painter) : m_painter(painter), m_outer(batchState().batch)
{
    flush();
    BatchState &state = batchState();
    state.batch = this;
    state.painter = &painter;
    state.snap = painter.device() && painter.device()->logicalDpiY() >= 300;
}

TextBatch::~TextBatch()
{
    flush();
    BatchState &state = batchState();
    state.batch = m_outer;
    state.painter = m_outer ? &m_outer->m_painter : nullptr;
    state.snap =
        state.painter && state.painter->device() && state.painter->device()->logicalDpiY() >= 300;
}

void TextBatch::flush()
{
    BatchState &state = batchState();
    if (state.used == 0)
        return;
    QPainter &painter = *state.painter;
    const QPen pen = painter.pen();
    for (std::size_t i = 0; i < state.used; ++i) {
        Gathered &g = state.runs[i];
        QGlyphRun run;
        run.setRawFont(g.font);
        run.setRawData(g.glyphs.data(), g.positions.data(), int(g.glyphs.size()));
        painter.setPen(QColor::fromRgba(g.color));
        painter.drawGlyphRun(QPointF(0, 0), run);
        g.glyphs.clear();
        g.positions.clear();
    }
    state.used = 0;
    painter.setPen(pen);
}

} // namespace detail

double TextElement::fit(bool mayGrow)
{
    const double grow = fitInFont(mayGrow);
    const double size = font.pointSizeF();
    if (!shrinkToFit || !cut || size <= kMinShrinkPoints)
        return grow;
    // A line that is too wide first tries the size that makes it as wide as the rectangle;
    // then, and for several lines, the type gets smaller step by step until nothing is cut.
    double next = size * 0.95;
    if (!wordWrap && !canGrow) {
        const double wide = measure().width(font, onOneLine(text));
        if (wide > 0)
            next = std::min(next, size * rect.width() / wide);
    }
    for (;;) {
        next = std::max(kMinShrinkPoints, std::floor(next * 10) / 10);
        font.setPointSizeF(next);
        fitInFont(false);
        if (!cut || next <= kMinShrinkPoints)
            return 0;
        next = std::min(next - 0.1, next * 0.95);
    }
}

double TextElement::fitInFont(bool mayGrow)
{
    fitted = true;
    cut = false;
    oneLine = false;
    glyphs.reset();
    lines.clear();
    TextMeasure &m = measure();
    lineHeight = m.lineHeight(font);
    if (text.isEmpty())
        return 0;
    const double w = rect.width();
    const bool breaks = hasBreak(text);
    if (!wordWrap && !canGrow) {
        if (breaks)
            text = onOneLine(text);
        const std::shared_ptr<const GlyphCache::Shaped> &line = m.shaped(font, text);
        if (TextMeasure::width(*line) <= w + kTolerance) {
            oneLine = true;
            glyphs = line;
            return 0;
        }
        cut = true;
        const QString tail = text.right(std::clamp<qsizetype>(wholeTail, 0, text.size()));
        const double tailWidth = tail.isEmpty() ? 0 : m.width(font, tail);
        if (!tail.isEmpty() && tailWidth < w)
            lines << m.elided(font, text.chopped(tail.size()), w - tailWidth) + tail;
        else
            lines << m.elided(font, text, w);
        return 0;
    }
    if (!breaks) {
        const std::shared_ptr<const GlyphCache::Shaped> &line = m.shaped(font, text);
        if (TextMeasure::width(*line) <= w + kTolerance) {
            oneLine = true;
            glyphs = line;
        }
    }
    if (!oneLine)
        lines = m.wrap(font, withLineSeparators(text), w);
    if (canGrow && mayGrow)
        return std::max(0.0, lineCount() * lineHeight - rect.height());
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
    // Cut between two lines of a text that starts at its rectangle's top.
    const bool fromTop = lineCount() * lineHeight >= rect.height() - kTolerance ||
                         !(alignment & (Qt::AlignVCenter | Qt::AlignBottom));
    if (!fitted || oneLine || !canGrow || lineHeight <= 0 || !fromTop)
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
    return fitted && !oneLine ? lines.join(QLatin1Char(' ')) : text;
}

void TextElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    if (!fitted) {
        TextElement copy(*this);
        copy.fit(false);
        copy.paint(painter, target, dotsPerMm);
        return;
    }
    if (oneLine) {
        painter.setFont(font);
        painter.setPen(color);
        drawLine(painter, target, alignment, text,
                 static_cast<const GlyphCache::Shaped *>(glyphs.get()));
        return;
    }
    if (lines.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    if (lines.size() == 1) {
        drawLine(painter, target, alignment, lines.front());
        return;
    }
    // A block of lines, placed in the rectangle as the alignment says; a text that grew fills
    // its rectangle.
    const double pitch = lineHeight * dotsPerMm;
    const double top = blockTop(target, alignment, pitch * lines.size());
    const Qt::Alignment inLine = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    for (qsizetype i = 0; i < lines.size(); ++i)
        drawLine(painter, QRectF(target.left(), top + i * pitch, target.width(), pitch), inLine,
                 lines[i]);
}

std::vector<PrintedWord> TextElement::printedWords() const
{
    if (!fitted) {
        TextElement copy(*this);
        copy.fit(false);
        return copy.printedWords();
    }
    std::vector<PrintedWord> words;
    const QStringList shown = oneLine ? QStringList{text} : lines;
    if (shown.isEmpty())
        return words;
    const double pitch = lineHeight;
    // One line is placed in the rectangle as the alignment says, also when the rectangle is
    // lower than the line; a block of lines as in paint().
    double top = blockTop(rect, alignment, pitch * shown.size());
    if (shown.size() == 1 && (alignment & Qt::AlignVCenter))
        top = rect.center().y() - pitch / 2;
    else if (shown.size() == 1 && (alignment & Qt::AlignBottom))
        top = rect.bottom() - pitch;
    for (qsizetype i = 0; i < shown.size(); ++i)
        addWords(words, font, shown[i], QRectF(rect.left(), top + i * pitch, rect.width(), pitch),
                 alignment);
    return words;
}

double textWidth(const QFont &font, const QString &text)
{
    return measure().width(font, text);
}

double CheckBoxElement::fit(bool)
{
    // The caption's room: right of the box (as wide as the rectangle is high) and a gap.
    const double room = rect.width() - std::min(rect.height(), rect.width()) - 1.0;
    if (caption.isEmpty())
        return 0;
    // Too wide: the type as small as makes it fit, down to the least size a text shrinks to.
    double wide = measure().width(font, caption);
    double size = font.pointSizeF();
    while (wide > room + kTolerance && size > TextElement::kMinShrinkPoints) {
        size = std::max(TextElement::kMinShrinkPoints,
                        std::floor(std::min(size - 0.1, size * room / wide) * 10) / 10);
        font.setPointSizeF(size);
        wide = measure().width(font, caption);
    }
    if (wide > room + kTolerance)
        caption = measure().elided(font, caption, std::max(0.0, room));
    return 0;
}

std::vector<PrintedWord> CheckBoxElement::printedWords() const
{
    // The caption right of the box, as paint() sets it.
    std::vector<PrintedWord> words;
    if (caption.isEmpty())
        return words;
    const double side = std::min(rect.height(), rect.width());
    const double pitch = measure().lineHeight(font);
    const QRectF slot(rect.left() + side + 1.0, rect.center().y() - pitch / 2,
                      rect.width() - side - 1.0, pitch);
    addWords(words, font, caption, slot, Qt::AlignLeft);
    return words;
}

} // namespace dv::report
