/*
 * Turns tNetStateRec into its 349-byte wire record and back at fixed offsets, fills one from the
 * settings and the projection, and applies a received one. ApplyReceivedState reads the command
 * first and decides whether the settings follow. ApplySettings then sets them inside one
 * BeginUpdate/EndUpdate batch, clamping each value that has a range, and ShowReceivedState updates
 * the projection last.
 */
#include "links/uNetStateRec.h"

#include "core/uRemoteCmds.h"
#include "core/uRoutines.h"
#include "display/uProjektedForm.h"
#include "links/uNetBytes.h"
#include "store/uTxList.h"

#include <cstring>

namespace {

// Offsets of the wire layout.
enum : int {
    OfsBkColor = 0,
    OfsTxtColor = 4,
    OfsBlankColor = 8,
    OfsFontSize = 12,
    OfsTitleSize = 16,
    OfsIndent = 20,
    OfsSpacing = 24,
    OfsHKey = 28,
    OfsHighlight = 32,
    OfsBorder = 36,
    // 52 plus one length byte plus 255 name bytes ends at 308, where the one-byte flags begin.
    OfsFontName = 52,
    OfsHasBlankPic = 308,
    OfsAutoResize = 309,
    OfsProjecting = 310,
    OfsShowBlankPic = 311,
    OfsHCenter = 312,
    OfsVCenter = 313,
    OfsKorus = 314,
    OfsTavAkkord = 315,
    OfsTavKotta = 316,
    OfsTransitions = 317,
    // A four-byte field at an even but unaligned offset between one-byte flags; the byte-wise
    // PutInt32LE and GetUInt32LE handle it whatever its alignment.
    OfsCommand = 318,
    OfsHideTitle = 322,
    OfsInverzKotta = 323,
    OfsBgMode = 324,
    OfsHiColor = 328,
    OfsKottaPerc = 332,
    OfsAkkordPerc = 336,
    OfsBackTrans = 340,
    OfsBlankTrans = 344,
    // The last byte: 348 + 1 is kSize, 349.
    OfsBold = 348,
};

// text without the characters at its end whose bytes did not all arrive. The whole incomplete tail goes at once
// (a name cut after several lead bytes), so a name that went through the record once comes through it unchanged.
std::string DropIncompleteTail(std::string text)
{
    for (;;) {
        // Walks back from the end over UTF-8 continuation bytes (10xxxxxx), at most four, stopping
        // at the first byte that is not one; for a tail of a lead byte then one continuation byte
        // it stops two bytes before the end.
        size_t lead = text.size();
        while (lead > 0 && text.size() - lead < 4) {
            --lead;
            if ((static_cast<unsigned char>(text[lead]) & 0xC0) != 0x80)
                break;
        }
        // Done when the text is empty or the character starting at lead has at least the bytes
        // Utf8CharLen asks of its lead byte; a three-byte character with two bytes present fails
        // this and is cut.
        if (lead >= text.size() || Utf8CharLen(static_cast<unsigned char>(text[lead])) <= int(text.size() - lead))
            return text;
        // Cuts the incomplete character and checks the new end again, so a name ending in several
        // lead bytes loses each in turn.
        text.resize(lead);
    }
}

// Ends a settings batch however the setters between went.
class tSettingsBatch {
public:
    explicit tSettingsBatch(tGlobals &globals) : m_globals(globals) { m_globals.BeginUpdate(); }
    ~tSettingsBatch() { m_globals.EndUpdate(); }
    // Not copyable, so no copy's destructor can call EndUpdate a second time.
    tSettingsBatch(const tSettingsBatch &) = delete;
    tSettingsBatch &operator=(const tSettingsBatch &) = delete;

private:
    tGlobals &m_globals;
};

// Values with a range are clamped rather than rejected, so a record from a sender with other
// limits still applies; colours, font name, HKey and the flags go through as sent.
void ApplySettings(const tNetStateRec &r, tGlobals &g)
{
    tSettingsBatch batch(g);
    g.SetBkColor(r.BkColor);
    g.SetTxtColor(r.TxtColor);
    g.SetBlankColor(r.BlankColor);
    g.SetHiColor(r.HiColor);
    g.SetFontName(r.FontName);
    g.SetFontSize(FontSizeRange.Clamp(r.FontSize));
    g.SetTitleSize(FontSizeRange.Clamp(r.TitleSize));
    g.SetLeftIndent(LeftIndentRange.Clamp(r.LeftIndent));
    g.SetAutoResize(r.AutoResize);
    g.SetHCenter(r.HCenter);
    g.SetVCenter(r.VCenter);
    g.SetSpacing100(Spacing100Range.Clamp(r.Spacing100));
    g.SetHKey(r.HKey);
    // The record's border applies only while GetUseBorderRect is false; otherwise the border is
    // left as it is.
    if (!g.GetUseBorderRect())
        g.SetBorder({BorderRange.Clamp(r.Border.Left), BorderRange.Clamp(r.Border.Top),
                     BorderRange.Clamp(r.Border.Right), BorderRange.Clamp(r.Border.Bottom)});
    g.SetScholaMode(r.KorusMode);
    g.SetUseAkkord(r.TavAkkord);
    g.SetShowKotta(r.TavKotta);
    g.SetUseTransitions(r.UseTransitions);
    g.SetInverzKotta(r.InverzKotta);
    g.SetHideTitle(r.HideTitle);
    // A BgMode outside 0..BgModeCount-1 leaves the current mode as it is instead of being clamped.
    if (r.BgMode >= 0 && r.BgMode < BgModeCount)
        g.SetBgMode(r.BgMode);
    g.SetKottaPerc(SizePercRange.Clamp(r.KottaPerc));
    g.SetAkkordPerc(SizePercRange.Clamp(r.AkkordPerc));
    g.SetBackTransPerc(TransPercRange.Clamp(r.BackTransPerc));
    g.SetBlankTransPerc(TransPercRange.Clamp(r.BlankTransPerc));
    // Bold becomes DefCharAttribs 1, plain 0.
    g.SetDefCharAttribs(r.Bold ? 1 : 0);
}

} // namespace

QByteArray tNetStateRec::Encode() const
{
    // Zero-filled, so the name bytes past the name's length go out as 0.
    QByteArray out(kSize, '\0');
    char *p = out.data();
    // Signed values are cast bit for bit, so -1 goes out as FF FF FF FF.
    const auto i32 = [p](int at, int32_t v) { PutInt32LE(p + at, static_cast<uint32_t>(v)); };
    const auto byte = [p](int at, bool v) { p[at] = v ? 1 : 0; };
    i32(OfsBkColor, BkColor);
    i32(OfsTxtColor, TxtColor);
    i32(OfsBlankColor, BlankColor);
    i32(OfsFontSize, FontSize);
    i32(OfsTitleSize, TitleSize);
    i32(OfsIndent, LeftIndent);
    i32(OfsSpacing, Spacing100);
    i32(OfsHKey, HKey);
    i32(OfsHighlight, HighlightPos);
    i32(OfsBorder, Border.Left);
    i32(OfsBorder + 4, Border.Top);
    i32(OfsBorder + 8, Border.Right);
    i32(OfsBorder + 12, Border.Bottom);
    // CutUtf8 keeps at most kMaxFontName (255) bytes, so the length fits the single byte written
    // before the name.
    const std::string name = CutUtf8(FontName, kMaxFontName);
    p[OfsFontName] = static_cast<char>(name.size());
    std::memcpy(p + OfsFontName + 1, name.data(), name.size());
    byte(OfsHasBlankPic, HasBlankPic);
    byte(OfsAutoResize, AutoResize);
    byte(OfsProjecting, Projecting);
    byte(OfsShowBlankPic, ShowBlankPic);
    byte(OfsHCenter, HCenter);
    byte(OfsVCenter, VCenter);
    byte(OfsKorus, KorusMode);
    byte(OfsTavAkkord, TavAkkord);
    byte(OfsTavKotta, TavKotta);
    byte(OfsTransitions, UseTransitions);
    PutInt32LE(p + OfsCommand, Command);
    byte(OfsHideTitle, HideTitle);
    byte(OfsInverzKotta, InverzKotta);
    i32(OfsBgMode, BgMode);
    i32(OfsHiColor, HiColor);
    i32(OfsKottaPerc, KottaPerc);
    i32(OfsAkkordPerc, AkkordPerc);
    i32(OfsBackTrans, BackTransPerc);
    i32(OfsBlankTrans, BlankTransPerc);
    byte(OfsBold, Bold);
    return out;
}

std::optional<tNetStateRec> tNetStateRec::Decode(const char *p, qsizetype size)
{
    // Shorter input is rejected whole; bytes past kSize are never read.
    if (size < kSize)
        return std::nullopt;
    // Any nonzero byte reads as true, not only 1.
    const auto byte = [p](int at) { return p[at] != 0; };
    tNetStateRec r;
    r.BkColor = GetInt32LE(p + OfsBkColor);
    r.TxtColor = GetInt32LE(p + OfsTxtColor);
    r.BlankColor = GetInt32LE(p + OfsBlankColor);
    r.FontSize = GetInt32LE(p + OfsFontSize);
    r.TitleSize = GetInt32LE(p + OfsTitleSize);
    r.LeftIndent = GetInt32LE(p + OfsIndent);
    r.Spacing100 = GetInt32LE(p + OfsSpacing);
    r.HKey = GetInt32LE(p + OfsHKey);
    r.HighlightPos = GetInt32LE(p + OfsHighlight);
    r.Border = {GetInt32LE(p + OfsBorder), GetInt32LE(p + OfsBorder + 4), GetInt32LE(p + OfsBorder + 8),
                GetInt32LE(p + OfsBorder + 12)};
    // Read unsigned, so the length is 0..255 and the name never reads past offset 307.
    const size_t nameLength = static_cast<unsigned char>(p[OfsFontName]);
    r.FontName = DropIncompleteTail(std::string(p + OfsFontName + 1, nameLength));
    r.HasBlankPic = byte(OfsHasBlankPic);
    r.AutoResize = byte(OfsAutoResize);
    r.Projecting = byte(OfsProjecting);
    r.ShowBlankPic = byte(OfsShowBlankPic);
    r.HCenter = byte(OfsHCenter);
    r.VCenter = byte(OfsVCenter);
    r.KorusMode = byte(OfsKorus);
    r.TavAkkord = byte(OfsTavAkkord);
    r.TavKotta = byte(OfsTavKotta);
    r.UseTransitions = byte(OfsTransitions);
    r.Command = GetUInt32LE(p + OfsCommand);
    r.HideTitle = byte(OfsHideTitle);
    r.InverzKotta = byte(OfsInverzKotta);
    r.BgMode = GetInt32LE(p + OfsBgMode);
    r.HiColor = GetInt32LE(p + OfsHiColor);
    r.KottaPerc = GetInt32LE(p + OfsKottaPerc);
    r.AkkordPerc = GetInt32LE(p + OfsAkkordPerc);
    r.BackTransPerc = GetInt32LE(p + OfsBackTrans);
    r.BlankTransPerc = GetInt32LE(p + OfsBlankTrans);
    r.Bold = byte(OfsBold);
    return r;
}

// Display values come from the projection's current properties, the mode and percent values from
// the profile, HKey and Border from the settings.
tNetStateRec FillStateRec(const tGlobals &g, const tProjektion &projection, uint32_t command)
{
    const tCommonProperties &props = projection.CurrentProps();
    const tProfil &profil = g.Profil();
    // A tri-state centring sends true only when On, so any other state sends false.
    const auto on = [](uint8_t triState) { return triState == static_cast<uint8_t>(tTriState::On); };
    tNetStateRec r;
    r.Projecting = projection.Projecting();
    r.ShowBlankPic = projection.ShowBlankPic();
    r.Command = command;
    r.BkColor = props.BkColor;
    r.TxtColor = props.TxColor;
    r.HiColor = props.HiColor;
    r.BlankColor = props.OffColor;
    r.FontSize = props.FontSize;
    r.TitleSize = props.TitleSize;
    r.LeftIndent = props.Indent;
    r.Spacing100 = props.Spacing;
    r.HKey = g.GetHKey();
    r.Border = g.GetBorder();
    r.FontName = props.FontName;
    // Only whether the profile names a blank picture goes in the record, not the file.
    r.HasBlankPic = !profil.BlankPicFile.empty();
    r.AutoResize = profil.AutoResize;
    r.HCenter = on(props.HCenter);
    r.VCenter = on(props.VCenter);
    r.KorusMode = g.KorusOn();
    r.TavAkkord = g.GetTavAkkord();
    // TavKotta is sent only while ShowKotta is on too.
    r.TavKotta = g.GetTavKotta() && g.GetShowKotta();
    r.UseTransitions = profil.UseTransitions;
    r.HideTitle = profil.HideTitle;
    r.InverzKotta = profil.InverzKotta;
    r.HighlightPos = projection.GetHighlightPos();
    r.BgMode = profil.BgMode;
    r.KottaPerc = profil.KottaPerc;
    r.AkkordPerc = profil.AkkordPerc;
    r.BackTransPerc = profil.BackTransPerc;
    r.BlankTransPerc = profil.BlankTransPerc;
    r.Bold = BoldInEffect(props, profil.DefCharAttribs);
    return r;
}

tRemoteCommand DecodeRemoteCommand(uint32_t code)
{
    // Only these exact codes are known, and KeepProjectorOn is true only with close or shutdown;
    // every other code is Unknown.
    switch (code) {
    case 0:
        return {tRemoteAction::None, false};
    case CmdCloseProgram:
        return {tRemoteAction::CloseProgram, false};
    case CmdShutdownPc:
        return {tRemoteAction::ShutdownPc, false};
    case CmdCloseProgram + CmdKeepProjectorOn:
        return {tRemoteAction::CloseProgram, true};
    case CmdShutdownPc + CmdKeepProjectorOn:
        return {tRemoteAction::ShutdownPc, true};
    case CmdProjectorOn:
        return {tRemoteAction::ProjectorOn, false};
    case CmdProjectorOff:
        return {tRemoteAction::ProjectorOff, false};
    default:
        return {tRemoteAction::Unknown, false};
    }
}

bool ApplyReceivedState(const tNetStateRec &record, tGlobals &globals, tProjektion *projection,
                        const std::function<void(const tRemoteCommand &)> &doCommand)
{
    const tRemoteCommand command = DecodeRemoteCommand(record.Command);
    if (command.Action == tRemoteAction::Unknown)
        return false;
    if (command.Action != tRemoteAction::None) {
        // With no doCommand the command is dropped, but what follows runs the same.
        if (doCommand)
            doCommand(command);
        // ProjectorOn goes on to apply the record's settings and projection state in the same
        // pass; close, shutdown and ProjectorOff return here without them.
        if (command.Action != tRemoteAction::ProjectorOn)
            return false;
    }
    ApplySettings(record, globals);
    // Without a projection only the settings change, and true is still returned.
    if (projection)
        ShowReceivedState(record, *projection);
    return true;
}

void ShowReceivedState(const tNetStateRec &record, tProjektion &projection)
{
    projection.SetProjecting(record.Projecting);
    projection.SetShowBlankPic(record.ShowBlankPic);
    projection.SetHighlightPos(record.HighlightPos);
}
