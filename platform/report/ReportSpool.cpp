// The preview's spool: finished pages written to a temporary file, each page compressed on its
// own, and read back one at a time. Fonts and pictures, which a report repeats on every page,
// are written once and kept in memory.
#include "platform/report/Report.h"

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QTemporaryFile>

#include <optional>

namespace dv::report
{

namespace
{

// The tag written before each element; it starts at 1, so a zero read from damaged data lands in
// read()'s default branch and throws.
enum class Kind : quint8 { Text = 1, Shape, Image, CheckBox, Barcode };

void writeColor(QDataStream &out, const QColor &color)
{
    // The validity flag is kept besides the rgba value because an invalid colour (no fill) would
    // otherwise come back as transparent black.
    out << color.isValid() << quint32(color.isValid() ? color.rgba() : 0);
}

QColor readColor(QDataStream &in)
{
    bool valid = false;
    quint32 rgba = 0;
    in >> valid >> rgba;
    return valid ? QColor::fromRgba(rgba) : QColor();
}

} // namespace

// The temporary file holds the compressed pages; fonts and pictures stay in memory and pages refer
// to them by index. The last page read is cached, mutable because page() is const.
struct PageSpool::Store {
    QTemporaryFile file;
    std::vector<std::pair<qint64, qint64>> pages; // offset and size in the file
    std::vector<QFont> fonts;
    std::vector<QImage> images;
    QHash<qint64, int> imageIndex; // by the picture's cache key
    int lastFont = -1;
    mutable Page cache;
    mutable int cached = -1;

    int fontIndex(const QFont &font)
    {
        // Consecutive elements mostly share a font, so the one used last is tried before the
        // linear search; equal fonts share one index.
        if (lastFont >= 0 && fonts[std::size_t(lastFont)] == font)
            return lastFont;
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font)
                return lastFont = int(i);
        fonts.push_back(font);
        return lastFont = int(fonts.size() - 1);
    }

    int pictureIndex(const QImage &image)
    {
        // Pictures are matched by cacheKey, so a picture shared by many elements is stored once,
        // while an equal picture with another key is stored again.
        const auto it = imageIndex.constFind(image.cacheKey());
        if (it != imageIndex.cend())
            return *it;
        images.push_back(image);
        imageIndex.insert(image.cacheKey(), int(images.size() - 1));
        return int(images.size() - 1);
    }

    void write(QDataStream &out, const Element &e)
    {
        // The order of the written fields must match read(). A text is written fitted, fitting a
        // copy so that the page's element is left unchanged; a one-line text becomes a one-entry
        // list of lines.
        if (const auto *text = dynamic_cast<const TextElement *>(&e)) {
            // A page made by hand may hold a text that was never fitted.
            std::optional<TextElement> fitted;
            if (!text->fitted) {
                fitted.emplace(*text);
                fitted->fit(false);
            }
            const TextElement *t = fitted ? &*fitted : text;
            out << quint8(Kind::Text) << e.rect << (t->oneLine ? QStringList{t->text} : t->lines)
                << t->lineHeight << qint32(t->alignment) << qint32(fontIndex(t->font))
                << t->wordWrap << t->canGrow << t->cut;
            writeColor(out, t->color);
        } else if (const auto *s = dynamic_cast<const ShapeElement *>(&e)) {
            out << quint8(Kind::Shape) << e.rect << quint8(s->shape) << s->penWidth;
            writeColor(out, s->penColor);
            writeColor(out, s->fill);
        } else if (const auto *i = dynamic_cast<const ImageElement *>(&e)) {
            out << quint8(Kind::Image) << e.rect << qint32(pictureIndex(i->image)) << i->keepAspect;
        } else if (const auto *c = dynamic_cast<const CheckBoxElement *>(&e)) {
            out << quint8(Kind::CheckBox) << e.rect << c->checked << c->caption
                << qint32(fontIndex(c->font));
        } else if (const auto *b = dynamic_cast<const BarcodeElement *>(&e)) {
            out << quint8(Kind::Barcode) << e.rect << b->data << b->moduleWidth;
        }
    }

    // The indexes go through at(), so one beyond the stored fonts or pictures throws
    // std::out_of_range; an unknown tag throws ReportError.
    std::unique_ptr<Element> read(QDataStream &in) const
    {
        quint8 kind = 0;
        QRectF rect;
        in >> kind >> rect;
        std::unique_ptr<Element> e;
        switch (Kind(kind)) {
        case Kind::Text: {
            auto t = std::make_unique<TextElement>();
            qint32 alignment = 0, font = 0;
            in >> t->lines >> t->lineHeight >> alignment >> font >> t->wordWrap >> t->canGrow >>
                t->cut;
            t->color = readColor(in);
            t->alignment = Qt::Alignment(alignment);
            t->font = fonts.at(std::size_t(font));
            t->fitted = true;
            e = std::move(t);
            break;
        }
        case Kind::Shape: {
            auto s = std::make_unique<ShapeElement>();
            quint8 shape = 0;
            in >> shape >> s->penWidth;
            s->shape = ShapeElement::Shape(shape);
            s->penColor = readColor(in);
            s->fill = readColor(in);
            e = std::move(s);
            break;
        }
        case Kind::Image: {
            auto i = std::make_unique<ImageElement>();
            qint32 index = 0;
            in >> index >> i->keepAspect;
            i->image = images.at(std::size_t(index));
            e = std::move(i);
            break;
        }
        case Kind::CheckBox: {
            auto c = std::make_unique<CheckBoxElement>();
            qint32 font = 0;
            in >> c->checked >> c->caption >> font;
            c->font = fonts.at(std::size_t(font));
            e = std::move(c);
            break;
        }
        case Kind::Barcode: {
            auto b = std::make_unique<BarcodeElement>();
            in >> b->data >> b->moduleWidth;
            e = std::move(b);
            break;
        }
        default:
            throw ReportError(QStringLiteral("Die zwischengespeicherte Seite ist beschädigt."));
        }
        e->rect = rect;
        return e;
    }
};

PageSpool::PageSpool() : m_store(std::make_unique<Store>()) {}

PageSpool::~PageSpool() = default;

void PageSpool::begin(const DocumentInfo &info)
{
    // A new run replaces any earlier pages: the cache is dropped and the temporary file reopened
    // and truncated to empty.
    m_info = info;
    m_store->pages.clear();
    m_store->cached = -1;
    m_store->cache = Page();
    m_store->file.close();
    if (!m_store->file.open() || !m_store->file.resize(0))
        throw ReportError(
            QStringLiteral("Die Seiten des Berichts können nicht zwischengespeichert werden: %1")
                .arg(m_store->file.errorString()));
}

void PageSpool::addPage(Page &&page)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Each page is serialised on its own, compressed at the fastest level and appended; its
        // offset and compressed size make page() able to read it alone.
        QDataStream out(&buffer);
        out << qint32(page.elements.size());
        for (const auto &e : page.elements)
            m_store->write(out, *e);
    }
    // The elements are released once written, so only the file holds the page.
    page.elements.clear();
    const QByteArray packed = qCompress(bytes, 1);
    QTemporaryFile &file = m_store->file;
    const qint64 at = file.size();
    if (!file.seek(at) || file.write(packed) != packed.size())
        throw ReportError(
            QStringLiteral("Die Seiten des Berichts können nicht zwischengespeichert werden: %1")
                .arg(file.errorString()));
    m_store->pages.emplace_back(at, packed.size());
}

int PageSpool::pageCount() const
{
    return int(m_store->pages.size());
}

const Page &PageSpool::page(int index) const
{
    Store &s = *m_store;
    // Repeated requests for the same page, as a preview repaint makes, come from the cache. The
    // reference returned stays valid only until another index is read.
    if (index == s.cached)
        return s.cache;
    const auto [at, size] = s.pages.at(std::size_t(index));
    QByteArray packed;
    if (s.file.seek(at))
        packed = s.file.read(size);
    const QByteArray bytes = qUncompress(packed);
    // A short read or data that does not decompress is reported as a damaged page.
    if (packed.size() != size || bytes.isEmpty())
        throw ReportError(QStringLiteral("Die zwischengespeicherte Seite ist beschädigt."));
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    Page page;
    // A negative count from damaged data reserves nothing and reads no elements.
    page.elements.reserve(std::size_t(std::max(0, count)));
    for (qint32 i = 0; i < count; ++i)
        page.elements.push_back(s.read(in));
    // The stream's status after the whole page catches data that ran out midway.
    if (in.status() != QDataStream::Ok)
        throw ReportError(QStringLiteral("Die zwischengespeicherte Seite ist beschädigt."));
    s.cache = std::move(page);
    s.cached = index;
    return s.cache;
}

} // namespace dv::report
