#include "display/uPaintResizedText.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

tTxtLines MakeLines(std::initializer_list<const char *> lines)
{
    tTxtLines result;
    for (const char *line : lines)
        result.Add(line);
    return result;
}

QFont TestFont()
{
    QFont font("Liberation Sans");
    font.setPixelSize(20);
    return font;
}

// Renders the painter's text at 1920x1080 into a PNG beside the test binary, for looking at.
QImage RenderPng(tPaintResizedText &painter, const char *name)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(painter.BackColor);
    {
        tQtCanvas canvas(&image);
        canvas.SetFont(TestFont());
        painter.Canvas = &canvas;
        painter.FitAndPaint();
        painter.Canvas = nullptr;
    }
    const QString dir = QCoreApplication::applicationDirPath() + "/../renders";
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
    return image;
}

} // namespace

TEST(uPaintResizedTextRender, VerseWithChords)
{
    const tTxtLines lines = MakeLines({
        "\\GD;Áldjad, \\GA;lelkem, az \\GH-m;Urat, \\GG;dicsérd \\GD;szent \\GA7;nevét,",
        "\\GD;ő megbocsátja \\GE-m;vétkeid \\GA;és \\GD;meg\\-gyógyít \\GA;téged.",
        "\\GG;Szívem \\GD;hálát \\GE-m;ad, \\GC;zeng az \\GD;én \\GG;dalom,",
        "\\B\\GC;Mert\\b ő \\GG;jó, \\GD;mert \\GE-m;örök a \\GD/F+;szeretete,",
        "\\GG;ki \\GC;kegyelmével \\GA-m;megkoronáz, \\GD;mindenkor \\GG;véd,",
        "\\GC;ha\\(llelu\\)ja, \\GD;halle\\(luja, \\GG;ámen.\\)",
    });
    tPaintResizedText painter;
    painter.Lines = &lines;
    painter.FontSize = 70;
    painter.ShowAkkord = true;
    painter.CenterH = true;
    painter.CenterV = true;
    painter.Indent = 2;
    RenderPng(painter, "verse-with-chords");
    EXPECT_LT(painter.FontSize, 0);
}
