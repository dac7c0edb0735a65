// What a user takes for the background of a field: the colour that most of the field shows on
// the screen, inside its frame and left of a drop-down button, whatever the text in it.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace dv::test
{

inline QColor ShownBackground(QWidget &field)
{
    const QImage shot = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int border = 4;
    QHash<QRgb, int> counts;
    for (int y = border; y < shot.height() - border; ++y)
        for (int x = border; x < shot.width() * 3 / 4; ++x)
            ++counts[shot.pixel(x, y)];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    return QColor(most);
}

} // namespace dv::test
