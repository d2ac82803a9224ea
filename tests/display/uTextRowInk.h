#pragma once
// Whether a drawn slide shows its text: the slide is laid out again on a recording canvas to learn where each
// row of text stands, and the frame must hold ink in every one of those rows (ink elsewhere, such as chords
// above an empty verse, does not count).

#include "display/uCanvas.h"

#include <QImage>
#include <algorithm>
#include <functional>
#include <map>

// Records the font of every text as well, to tell the text from chords, which come in their own sizes.
class tTextRowRecorder : public tRecordingCanvas {
public:
    using tRecordingCanvas::tRecordingCanvas;
    void TextOut(int x, int y, const QString &text) override
    {
        tRecordingCanvas::TextOut(x, y, text);
        m_pixelSizes.push_back(Font().pixelSize());
    }
    // The box of each row of text in the text's own size (the most used one), keyed by its top.
    std::map<int, QRect> TextRows() const
    {
        std::map<int, int> uses;
        for (int size : m_pixelSizes)
            ++uses[size];
        const int textSize = std::max_element(uses.begin(), uses.end(), [](const auto &a, const auto &b) {
                                 return a.second < b.second;
                             })->first;
        std::map<int, QRect> rows;
        size_t i = 0;
        for (const tCanvasCall &c : Calls()) {
            if (c.op != tCanvasOp::Text)
                continue;
            if (m_pixelSizes[i++] == textSize && !c.name.trimmed().isEmpty())
                rows[c.rect.y()] = rows[c.rect.y()].united(c.rect);
        }
        return rows;
    }

private:
    std::vector<int> m_pixelSizes;
};

// Pixels unlike the background in the box.
inline int InkIn(const QImage &frame, const QRect &box, QColor back)
{
    const QRect r = box.intersected(frame.rect());
    const QRgb bg = back.rgb() | 0xff000000;
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += (frame.pixel(x, y) | 0xff000000) != bg;
    return ink;
}

// The rows of text wholly on the frame (a row cut by its bottom edge is not judged) and the fewest ink pixels
// found in any of them (0 when there is none): lay out the slide on the recorder as it was laid out on the frame.
struct tRowInk {
    int Rows = 0;
    int Least = 0;
};
inline tRowInk TextRowInk(const QImage &frame, QColor back, const std::function<void(tCanvas &)> &layOut)
{
    tTextRowRecorder recorder(frame.size());
    layOut(recorder);
    tRowInk result{0, frame.width() * frame.height()};
    for (const auto &[top, box] : recorder.TextRows()) {
        if (!frame.rect().contains(box))
            continue;
        ++result.Rows;
        result.Least = std::min(result.Least, InkIn(frame, box, back));
    }
    if (result.Rows == 0)
        result.Least = 0;
    return result;
}

inline int LeastTextRowInk(const QImage &frame, QColor back, const std::function<void(tCanvas &)> &layOut)
{
    return TextRowInk(frame, back, layOut).Least;
}

#include "display/uPaintResizedText.h"
#include "display/uProjektedForm.h"
#include "store/uTxTar.h"

// The same for a text slide the projection drew (unrotated, without margins) with these properties.
inline tRowInk SlideRowInk(const QImage &frame, const tLiteralBase &item, const tCommonProperties &props,
                           const tProjectionSettings &settings)
{
    return TextRowInk(frame, ColorOf(props.BkColor), [&](tCanvas &c) {
        tPaintResizedText painter;
        tTxtLines lines;
        DrawTextSlide(painter, c, lines, item, props, settings, "", false);
    });
}

inline int LeastSlideRowInk(const QImage &frame, const tLiteralBase &item, const tCommonProperties &props,
                            const tProjectionSettings &settings)
{
    return SlideRowInk(frame, item, props, settings).Least;
}
