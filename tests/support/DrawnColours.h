#pragma once
// How many colours a picture shows, sampled every fourth pixel each way: a drawn window shows many, an empty
// one a few.

#include <QImage>
#include <set>

inline size_t DrawnColours(const QImage &image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size();
}
