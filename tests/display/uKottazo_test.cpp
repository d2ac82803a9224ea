#include "display/uKottazo.h"

#include "display/uCanvas.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int Band = 120; // notation band height: line distance 12, unit 15, thickness 1

class uKottazo : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadNotationGlyphs();
        k.SetHeight(Band);
        k.Reset(2000);
    }
    void TearDown() override { FreeNotationGlyphs(); }

    // Draws tokens from x = 0 on a fresh staff and returns the advance.
    int Draw(const std::string &tokens)
    {
        int x = 0;
        k.DrawTokens(&canvas, tokens, x);
        return x;
    }
    int Measure(const std::string &tokens)
    {
        tKottazo m;
        m.SetHeight(Band);
        m.Reset(2000);
        int x = 0;
        m.DrawTokens(nullptr, tokens, x);
        return x;
    }
    std::vector<tCanvasCall> Heads() const
    {
        auto heads = canvas.Images("quarter head");
        for (const char *name : {"half head", "whole", "breve", "semibreve", "longa"})
            for (const auto &c : canvas.Images(name))
                heads.push_back(c);
        return heads;
    }
    // Horizontal one-pixel lines at y, as (x1, x2) pairs.
    std::vector<std::pair<int, int>> HorizontalAt(int y) const
    {
        std::vector<std::pair<int, int>> result;
        for (const auto &c : canvas.Calls(tCanvasOp::Line))
            if (c.rect.height() == 1 && c.rect.top() == y)
                result.emplace_back(c.rect.left(), c.rect.right());
        return result;
    }
    std::vector<tCanvasCall> Verticals() const
    {
        std::vector<tCanvasCall> result;
        for (const auto &c : canvas.Calls(tCanvasOp::Line))
            if (c.rect.width() == 1 && c.rect.height() > 1)
                result.push_back(c);
        return result;
    }

    tKottazo k;
    tRecordingCanvas canvas;
};

QString RenderPath(const QString &name)
{
    QDir().mkpath("renders");
    return QDir("renders").absoluteFilePath(name);
}

// One staff per row, each row a list of segments drawn one after another with a small gap, as the layout engine
// draws a line's segments between syllables.
QImage RenderRows(const std::vector<std::vector<std::string>> &rows, int width, int band)
{
    QImage image(width, band * static_cast<int>(rows.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    tKottazo k;
    k.SetHeight(band);
    for (size_t r = 0; r < rows.size(); ++r) {
        QImage row(width, band, QImage::Format_RGB32);
        row.fill(Qt::white);
        {
            tQtCanvas canvas(&row);
            k.Reset(width);
            int x = 4;
            for (const std::string &segment : rows[r]) {
                k.DrawTokens(&canvas, segment, x);
                x += band / 8;
            }
            k.Finish(&canvas);
        }
        QPainter p(&image);
        p.drawImage(0, band * static_cast<int>(r), row);
    }
    return image;
}

} // namespace

TEST_F(uKottazo, RendersRepresentativeLines)
{
    const std::vector<std::vector<std::string>> rows = {
        {"kGE3u3", "r42c2d", "R22e", "r41a|1", "kFe2U2", "r22c1H|1", "k3E1U8", "R42d|1", "k1e4U6", "r21g|1", "kbu5", "r41g|."},
        {"kGu4", "[?r81c1d1e1f1g]?", "r42c|1", "[?r62c2d2e2f]?", "[?R82c]?", "[?r62d]?", "r41h|."},
        {"kGU2", "[3[?r82c2d2e]?]3", "r42f", "[3r41g1a1h]3", "[3r42D2E2F]3", "|."},
        {"-3kGu4", "(ar41g1a1h", "2c"},
        {"-3kG", "2d", "2e)a", "r22f|."},
        {"k3", "ma2e", "mk2f", "m02f", "mB2d", "mK1g", "a-1g", "a.2C", "a>1a", "a^2D", "aK1e", "aK2E", "at2f", "aT1h", "am2c", "aM2D"},
        {"kG", "s1", "s2", "s4", "s8", "s6", "S4", "rl1e", "rb1g", "rs1h", "r12c", "r22d", "3c", "3E", "1G", "1g", "|>", "|<", "|:", "||", "|'", "|!"},
    };
    const QImage image = RenderRows(rows, 1400, 120);
    ASSERT_TRUE(image.save(RenderPath("sample-lines.png")));
}
