/*
 * Writes a slide list as a song-order file. DiaFileText writes the head section with the common
 * display properties, then one numbered section per row through WriteDiaItem, which writes the
 * kind lines of the row's slide object followed by the row options that differ from their
 * defaults. SaveDia passes the whole text to ReplaceFileSafely with a temporary and a backup name,
 * and turns a failure into a message that says whether the file could not be created or could not
 * be overwritten.
 */
#include "store/uDiaWriter.h"

#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "store/uDiaWriterIni.h"
#include "store/uTxTar.h"
#include "store/uTxTarSave.h"

#include <cstdio>

namespace {

// The display overrides shared by the head section and the entries; the colours are written only when set, the
// numbers only above 0, the tri-state bytes only when not "inherit".
struct tDisplayFields {
    // FontName is a reference, so a tDisplayFields lives only as long as the properties it is
    // built from, as in the calls below.
    int32_t BkColor, TxColor, HiColor;
    const std::string &FontName;
    int32_t FontSize, TitleSize, Indent, Spacing;
    uint8_t FontBold, HCenter, VCenter;
};

// offColor is given only for the head section; entries pass null and never write "offcolor".
void WriteDisplayFields(tDiaIniWriter &out, const tDisplayFields &f, const int32_t *offColor)
{
    const auto colour = [&](const char *key, int32_t v) {
        if (v != ColorNotSet)
            out.Integer(key, v);
    };
    const auto positive = [&](const char *key, int32_t v) {
        if (v > 0)
            out.Integer(key, v);
    };
    const auto tri = [&](const char *key, uint8_t v) {
        if (v != 0)
            out.Integer(key, v);
    };
    colour("bkcolor", f.BkColor);
    colour("txcolor", f.TxColor);
    colour("hicolor", f.HiColor);
    if (offColor)
        colour("offcolor", *offColor);
    if (!f.FontName.empty())
        out.Value("fontname", f.FontName);
    positive("fontsize", f.FontSize);
    positive("titlesize", f.TitleSize);
    positive("indent", f.Indent);
    positive("spacing", f.Spacing);
    tri("fontbold", f.FontBold);
    tri("hcenter", f.HCenter);
    tri("vcenter", f.VCenter);
}

std::string DiaRelative(const std::string &path, const std::string &diaFile)
{
    // Paths are stored relative to the folder of the song order file, after its name is expanded
    // to a full path.
    return RelativePath(path, ExtractFilePath(ExpandFileName(diaFile, {})));
}

void WriteLines(tDiaIniWriter &out, const std::string &caption, const tTxtBuf &lines)
{
    out.SpacedValue("caption", caption);
    // Example: two lines write "lines" 2, then "line0" and "line1".
    out.Integer("lines", static_cast<long long>(lines.size()));
    for (size_t j = 0; j < lines.size(); ++j)
        out.SpacedValue("line" + std::to_string(j), std::string(lines[j]));
}

std::string IdText(uint32_t id)
{
    char buf[9];
    // Eight upper-case hex digits with leading zeros plus the terminating zero fill the buffer;
    // 0x1A2B gives "00001A2B".
    std::snprintf(buf, sizeof buf, "%08X", id);
    return buf;
}

// The kind lines of tx; false when tx is of no kind a song order holds.
bool WriteKind(tDiaIniWriter &out, const tTxBase *tx, const std::string &diaFile, bool exportVerses)
{
    // The casts are tried in this order and the first match decides the kind.
    if (dynamic_cast<const tKep *>(tx)) {
        out.Value("kep", DiaRelative(tx->Name, diaFile));
    } else if (dynamic_cast<const tText *>(tx)) {
        out.Value("text", DiaRelative(tx->Name, diaFile));
    } else if (dynamic_cast<const tTxSeparator *>(tx)) { // an error row too
        out.SpacedValue("separator", tx->Name);
    } else if (const auto *jump = dynamic_cast<const tTxGoto *>(tx)) {
        out.Value("goto", jump->Name);
        out.Integer("repeat", jump->RepeatCount);
    } else if (const auto *verse = dynamic_cast<const tVersszak *>(tx)) {
        // An exported verse is written with its caption and lines like a literal; otherwise it is
        // referenced by id, verse name, song name and store name, with an empty name when the song
        // or store is missing.
        if (exportVerses) {
            WriteLines(out, verse->CaptionTitle(), verse->Lines);
        } else {
            out.Value("id", IdText(verse->Id));
            out.Value("versszak", verse->Name);
            out.Value("enek", verse->Song ? verse->Song->Name : std::string());
            out.Value("kotet", verse->Store() ? verse->Store()->Name : std::string());
        }
    } else if (const auto *literal = dynamic_cast<const tLiteral *>(tx)) {
        WriteLines(out, literal->Name, literal->Lines);
    } else {
        return false;
    }
    return true;
}

} // namespace

void WriteDiaItem(tDiaIniWriter &out, const tTxList &list, int row, const std::string &diaFile,
                  const tDiaWriteOptions &options)
{
    const tTxBase *tx = list.GetTx(row);
    // A row without an object or of an unknown kind leaves its section empty, with no row options
    // either.
    if (!tx || !WriteKind(out, tx, diaFile, options.Export))
        return;
    const tTxListItemProperties p = list.GetProperties(row);
    if (options.DoubleSlides && list.GetDblDia(row))
        out.Integer("dbldia", 1);
    if (list.GetSkipped(row))
        out.Integer("skipped", 1);
    // An exported verse is a free text in the file and carries its media like one.
    const auto *verse = options.Export ? nullptr : dynamic_cast<const tVersszak *>(tx);
    // For a verse the sound and photo files are written only when the row differs from the verse's
    // own; other slides always write them.
    if (!verse || p.SoundFile != verse->GetSoundFile())
        out.Value("soundfile", DiaRelative(p.SoundFile, diaFile));
    if (!verse || p.FotoFile != verse->FotoFile())
        out.Value("fotofile", DiaRelative(p.FotoFile, diaFile));
    // The sound keys depend on the sound columns being shown and are omitted when they are hidden.
    if (options.SoundColumns && list.GetSoundMode(row) == tSoundMode::Play)
        out.Integer("sound", 1);
    if (options.SoundColumns && list.GetSoundForward(row))
        out.Integer("soundforward", 1);
    if (p.ForwardMSec > 0)
        out.Integer("forwardmsec", p.ForwardMSec);
    WriteDisplayFields(out, {p.BkColor, p.TxColor, p.HiColor, p.FontName, p.FontSize, p.TitleSize, p.Indent,
                             p.Spacing, p.FontBold, p.HCenter, p.VCenter},
                       nullptr);
}

std::string DiaFileText(const tTxList &list, const tCommonProperties &props, const std::string &diaFile,
                        const tDiaWriteOptions &options)
{
    tDiaIniWriter out;
    out.Section("main");
    out.Integer("diaszam", list.GetCount());
    out.Integer("utf8", 1);
    WriteDisplayFields(out, {props.BkColor, props.TxColor, props.HiColor, props.FontName, props.FontSize,
                             props.TitleSize, props.Indent, props.Spacing, props.FontBold, props.HCenter,
                             props.VCenter},
                       &props.OffColor);
    for (int i = 0; i < list.GetCount(); ++i) {
        out.Blank();
        // Sections are numbered from 1, so row 0 goes to section "1"; a blank line precedes each.
        out.Section(std::to_string(i + 1));
        WriteDiaItem(out, list, i, diaFile, options);
    }
    return out.Text();
}

tResult SaveDia(const std::string &path, const tTxList &list, const tCommonProperties &props,
                const tDiaWriteOptions &options, tSaveFileOps &ops)
{
    // ".$$$" receives the new text until it is complete, and ".bak" keeps the old file.
    const tResult saved =
        ReplaceFileSafely(path, path + ".$$$", path + ".bak", DiaFileText(list, props, path, options), ops);
    if (saved)
        return saved;
    // Until the new text is whole on the disk nothing was created; after that the old file could not be replaced.
    const bool creating = saved.Code == tResultCode::CreateFailed || saved.Code == tResultCode::WriteFailed;
    return tResult::Failure(saved.Code, std::string(creating ? "A fájl nem hozható létre: \""
                                                             : "A fájl nem írható felül: \"") +
                                            saved.Message + "\"");
}

tResult SaveDia(const std::string &path, const tTxList &list, const tCommonProperties &props,
                const tDiaWriteOptions &options)
{
    // Uses the default file operations.
    return SaveDia(path, list, props, options, DefaultSaveFileOps());
}
