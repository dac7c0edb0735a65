/*
 * Paints the settings heading as a grey ramp with two captions. Each setter stores its value and
 * calls update(), so the next paintEvent redraws from the stored state, taking its colours from
 * the grey table built once in the constructor.
 */
#include "setup/MyGradBack.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace dv::setup
{

TGradBack::TGradBack(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GradBack1"));
    // Every pixel is painted in paintEvent; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < 256; ++i)
        m_greys[size_t(i)] = QColor(i, i, i);
}

void TGradBack::SetStartColor(int value)
{
    m_startColor = std::clamp(value, 1, 255);
    update();
}

void TGradBack::SetLeftCaption(const QString &text)
{
    m_leftCaption = text;
    update();
}

void TGradBack::SetRightCaption(const QString &text)
{
    m_rightCaption = text;
    update();
}

void TGradBack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int levels = 255 - m_startColor;
    if (levels <= 0) {
        p.fillRect(rect(), m_greys[255]);
    } else {
        // Example: StartColor 155 and width 200 give levels 100, step 2.0 and band 3. The loop
        // runs 101 times, and grey 255 starts at x 198 and reaches 201, past the right edge.
        const double step = double(w) / levels;
        const int band = int(step) + 1;
        for (int i = 0; m_startColor + i <= 255; ++i) {
            const int x = i == 0 ? 0 : int((i - 1) * step);
            p.fillRect(x, 0, band, h, m_greys[size_t(m_startColor + i)]);
        }
    }

    QFont font = p.font();
    font.setPointSize(8);
    // The ramp is light whatever the desktop's colours, so the text is always black.
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    if (!m_leftCaption.isEmpty()) {
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        const QFontMetrics fm(bold);
        // The baseline at (h - height) / 2 + ascent centres the text vertically.
        p.drawText(8, (h - fm.height()) / 2 + fm.ascent(), m_leftCaption);
    }
    if (!m_rightCaption.isEmpty()) {
        p.setFont(font);
        const QFontMetrics fm(font);
        const int textWidth = fm.horizontalAdvance(m_rightCaption);
        // The right caption ends 8 pixels from the right edge, matching the left caption's margin.
        p.drawText(w - 8 - textWidth, (h - fm.height()) / 2 + fm.ascent(), m_rightCaption);
    }
}

} // namespace dv::setup
