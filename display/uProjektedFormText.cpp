// Text slides of the projection: the title line and the layout engine's inputs.
#include "display/uProjektedForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uPaintResizedText.h"
#include "display/uSlideAhead.h"
#include "store/uTxTar.h"

#include <algorithm>

namespace {

bool IsOn(uint8_t triState)
{
    return triState == static_cast<uint8_t>(tTriState::On);
}

} // namespace

// Inherit takes bold from the tsBold bit of the default character attributes. Any other state
// decides alone, so On forces bold and the rest suppress it even when the defaults ask for it.
bool BoldInEffect(const tCommonProperties &props, uint8_t defCharAttribs)
{
    if (props.FontBold == static_cast<uint8_t>(tTriState::Inherit))
        return (defCharAttribs & tsBold) != 0;
    return IsOn(props.FontBold);
}

// A verse is titled as its store's short name, a colon and the verse title; any other item uses
// its name. Either way CutUtf8 trims the text to what MaxRowBytes allows for the canvas width. A
// verse without a store still keeps the separator, as ": title".
std::string TextSlideTitle(const tLiteralBase &item, int canvasWidth)
{
    const size_t room = MaxRowBytes(canvasWidth);
    const auto *verse = dynamic_cast<const tVersszak *>(&item);
    if (!verse)
        return CutUtf8(item.Name, room); // a free text's title is its name, not copied whole
    const tKotet *store = verse->Store();
    return CutUtf8((store ? store->ShortName : std::string()) + ": " + verse->Title(), room);
}

void DrawTextSlide(tPaintResizedText &painter, tCanvas &canvas, tTxtLines &lines, const tLiteralBase &item,
                   const tCommonProperties &props, const tProjectionSettings &settings, const std::string &footer,
                   bool repaintOnly)
{
    QFont font(QStr(props.FontName));
    font.setPixelSize(std::max(1, PointsToPixels(props.TitleSize)));
    canvas.SetFont(font);
    canvas.SetFontColor(ColorOf(props.TxColor));
    canvas.SetPenColor(ColorOf(props.TxColor));
    canvas.SetBrushColor(ColorOf(props.BkColor));
    int titleHeight = 0;
    if (!settings.HideTitle) {
        canvas.TextOut(0, 0, QStr(TextSlideTitle(item, canvas.Size().width())));
        // One and a half times the height of a sample line is reserved. With the title hidden it
        // stays 0, so the layout may use the whole canvas.
        titleHeight = canvas.TextHeight(QStringLiteral("Áy")) * 3 / 2;
    }
    // Set before the early return, because a cached repaint draws on this canvas too.
    painter.Canvas = &canvas;
    // A repaint reuses the lines and layout inputs of the previous full draw; only the title above
    // comes from the current props.
    if (repaintOnly) {
        painter.RepaintCached();
        return;
    }
    lines.Clear();
    ForEachShownLine(item.Lines, canvas.Size(), [&lines](std::string_view line) { lines.Add(line); });
    painter.Lines = &lines;
    painter.Indent = props.Indent;
    painter.Spacing = props.Spacing;
    painter.TitleHeight = titleHeight;
    // Only the bits in 0x0E come from the default attributes. The bold bit is replaced by the
    // effective one, so a slide's own bold setting wins over the default.
    painter.BaseStyle = (settings.DefCharAttribs & 0x0E) | (BoldInEffect(props, settings.DefCharAttribs) ? tsBold : 0);
    painter.CenterH = IsOn(props.HCenter);
    painter.CenterV = IsOn(props.VCenter);
    painter.ShowAkkord = settings.AkkordOn;
    painter.ShowKotta = settings.KottaOn;
    painter.InverzKotta = settings.InverzKotta;
    painter.ScholaMode = settings.ScholaOn;
    painter.Footer = CutUtf8(footer, MaxRowBytes(canvas.Size().width()));
    // The sign carries the auto-resize setting to the painter: the size is positive when it is on
    // and negated when it is off.
    painter.FontSize = settings.AutoResize ? props.FontSize : -props.FontSize;
    painter.KottaPerc = settings.KottaPerc;
    painter.AkkordPerc = settings.AkkordPerc;
    painter.TextColor = ColorOf(props.TxColor);
    painter.HighlightColor = ColorOf(props.HiColor);
    painter.BackColor = ColorOf(props.BkColor);
    painter.FitAndPaint();
}

// The settings function is called again on every Draw, so each slide is laid out with the settings
// current at that moment.
tLayoutTextPainter::tLayoutTextPainter(std::function<tProjectionSettings()> settings)
    : m_settings(std::move(settings))
    , m_painter(std::make_unique<tPaintResizedText>())
    , m_lines(std::make_unique<tTxtLines>())
{
}

tLayoutTextPainter::~tLayoutTextPainter() = default;

void tLayoutTextPainter::Draw(QImage &canvas, const tLiteralBase &item, const tCommonProperties &props,
                              const std::string &footer, bool repaintOnly)
{
    tQtCanvas qtCanvas(&canvas);
    DrawTextSlide(*m_painter, qtCanvas, *m_lines, item, props, m_settings(), footer, repaintOnly);
    // The canvas ends with this call; the cached layout must not point at it.
    m_painter->Canvas = nullptr;
}

int tLayoutTextPainter::HighlightPos() const
{
    return m_painter->HighlightPos();
}

void tLayoutTextPainter::SetHighlightPos(int pos)
{
    m_painter->SetHighlightPos(pos);
}

// The form's own painter reads settings through globals, which is captured by reference and must
// outlive the form. Each painter made for slides ahead keeps a copy of the settings it was given,
// fixed for its life.
std::unique_ptr<tProjektedForm> CreateProjektedForm(tGlobals &globals, tProjectionHost *host)
{
    const auto settings = [&globals] { return ProjectionSettingsOf(globals); };
    auto form = std::make_unique<tProjektedForm>(host, std::make_unique<tLayoutTextPainter>(settings), settings);
    form->DrawSlidesAhead(std::make_unique<tSlideAhead>([](const tProjectionSettings &s) {
        return std::make_unique<tLayoutTextPainter>([s] { return s; });
    }));
    form->FollowSettings(globals);
    return form;
}
