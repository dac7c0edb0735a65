// The heading above the pages of the settings dialog: a horizontal grey ramp from a start grey
// at the left to white at the right edge, with a bold caption at the left and a plain caption
// at the right.
//
// The ramp is drawn as one band per grey level from StartColor to 255, each band one step wide
// (step = width / (255 - StartColor)) plus one pixel, so that neighbouring bands overlap and no
// column is left unpainted whatever the width; a control narrower than the number of levels
// still paints every band, the later ones over the earlier. StartColor is kept within 1..255;
// at 255 there is no ramp to form and the whole control is white.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

namespace dv::setup
{

class TGradBack : public QWidget
{
    Q_OBJECT
public:
    explicit TGradBack(QWidget *parent = nullptr);

    int StartColor() const { return m_startColor; }
    // Values of 0 or less are kept as 1, values above 255 as 255.
    void SetStartColor(int value);
    const QString &LeftCaption() const { return m_leftCaption; }
    void SetLeftCaption(const QString &text);
    const QString &RightCaption() const { return m_rightCaption; }
    void SetRightCaption(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_startColor = 1;
    QString m_leftCaption;
    QString m_rightCaption;
    std::array<QColor, 256> m_greys; // entry i is the grey RGB(i, i, i)
};

} // namespace dv::setup
