// Inside the report engine: the painting of a page's texts in batches.
//
// A PDF file gets every drawn text as an object of its own (state saved, colour, font, the
// glyphs, state restored), which costs more than the glyphs themselves on a sheet of small
// labels. While a TextBatch is open on a painter, the lines of one font and colour are
// gathered and drawn as one run of glyphs; what else is painted flushes the batch first where
// the order can show (a fill, a picture), so that the page looks the same.
#pragma once

class QPainter;

namespace dv::report::detail
{

class TextBatch
{
public:
    explicit TextBatch(QPainter &painter);
    ~TextBatch();
    TextBatch(const TextBatch &) = delete;
    TextBatch &operator=(const TextBatch &) = delete;

    // Draws what was gathered.
    void flush();

private:
    QPainter &m_painter;
    TextBatch *m_outer;
};

} // namespace dv::report::detail
