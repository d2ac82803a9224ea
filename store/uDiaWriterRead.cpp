// Reading song-order files: the head section, the entries and the row options.
#include "store/uDiaWriter.h"

#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "store/uDiaWriterIni.h"
#include "store/uTxTar.h"
#include "store/uTxTarLib.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// More entries than any service needs; a larger count is damage and is not followed.
constexpr int32_t MaxDiaEntries = 10000;

// A text value of an entry in UTF-8; nothing when the key is absent.
std::optional<std::string> Text(const tDiaIni &ini, const std::string &section, const std::string &key,
                                const tDiaReadContext &ctx)
{
    auto v = ini.Value(section, key);
    // Without the head's utf8 flag, entry texts are stored as ANSI and converted here, so every
    // caller receives UTF-8.
    if (v && !ctx.Utf8)
        *v = AnsiToUTF8(*v);
    return v;
}

std::string TextOr(const tDiaIni &ini, const std::string &section, const std::string &key,
                   const tDiaReadContext &ctx)
{
    return Text(ini, section, key, ctx).value_or(std::string());
}

std::string ResolveDiaPath(const std::string &value, const tDiaReadContext &ctx)
{
    // Relative paths are resolved against the song-order file's own location, with the program
    // folder also passed in.
    return ResolveFilePath(ctx.DiaFile, value, ctx.ProgramDir);
}

// Only a regular file is taken as a picture, text or sound: a FIFO or a device would block or never end.
bool IsRegularFile(const std::string &path) { return !path.empty() && QFileInfo(QStr(path)).isFile(); }

tDiaItem FileItem(const std::string &path, bool picture)
{
    // The item carries no object, only an error text naming the path; LoadDia decides whether that
    // becomes an error row.
    if (!IsRegularFile(path))
        return {nullptr, "Fájl nincs: " + path};
    // The item is created with new and returned raw; LoadDia adds it to the list, and error rows
    // are released through FreeItem.
    if (picture)
        return {new tKep(path), {}};
    return {new tText(path), {}};
}

tLiteral *LiteralItem(const tDiaIni &ini, const std::string &section, const std::string &caption,
                      const tDiaReadContext &ctx)
{
    auto *literal = new tLiteral();
    literal->Name = TrimRight(caption);
    // A line count beyond the keys present is damage; the lines that could be there are read.
    const int32_t count = std::min<int64_t>(ini.ReadInteger(section, "lines", 0), ini.KeyCount(section));
    for (int32_t j = 0; j < count; ++j)
        literal->Lines.push_back(TrimRight(TextOr(ini, section, "line" + std::to_string(j), ctx)));
    return literal;
}

std::string MissingVerseText(const std::string &kotet, const std::string &enek, const std::string &versszak)
{
    // The text quotes the book and song, and adds the verse after a slash only when one was given.
    std::string text = "Nincs \"" + kotet + ": " + enek;
    if (!versszak.empty())
        text += "/" + versszak;
    return text + "\"";
}

void ReadPathOption(const tDiaIni &ini, const std::string &section, const char *key, const tDiaReadContext &ctx,
                    std::string &target)
{
    const auto value = Text(ini, section, key, ctx);
    if (!value)
        return;
    const std::string path = ResolveDiaPath(*value, ctx);
    // The target is replaced only when the path names a regular file; otherwise it keeps what it
    // held, such as the verse's own file.
    if (IsRegularFile(path))
        target = path;
}

} // namespace

int32_t ReadDiaHead(const tDiaIni &ini, tCommonProperties &props, bool &utf8)
{
    ClearCommonProperties(props);
    // Only a positive utf8 value counts, so a missing or zero value means entry texts are
    // converted from ANSI.
    utf8 = ini.ReadInteger("main", "utf8", 0) > 0;
    // Colours default to ColorNotSet, so an absent key is distinguishable from any real colour,
    // including $FFFFFFFF read as -1.
    props.BkColor = ini.ReadInteger("main", "bkcolor", ColorNotSet);
    props.TxColor = ini.ReadInteger("main", "txcolor", ColorNotSet);
    props.HiColor = ini.ReadInteger("main", "hicolor", ColorNotSet);
    props.OffColor = ini.ReadInteger("main", "offcolor", ColorNotSet);
    props.FontName = ini.ReadString("main", "fontname"); // font names are taken as they stand
    props.FontSize = ClampDisplayNumber(tDisplayNumber::FontSize, ini.ReadInteger("main", "fontsize", 0));
    props.TitleSize = ClampDisplayNumber(tDisplayNumber::TitleSize, ini.ReadInteger("main", "titlesize", 0));
    props.Indent = ClampDisplayNumber(tDisplayNumber::Indent, ini.ReadInteger("main", "indent", 0));
    props.Spacing = ClampDisplayNumber(tDisplayNumber::Spacing, ini.ReadInteger("main", "spacing", 0));
    props.FontBold = static_cast<uint8_t>(ini.ReadInteger("main", "fontbold", 0));
    props.HCenter = static_cast<uint8_t>(ini.ReadInteger("main", "hcenter", 0));
    props.VCenter = static_cast<uint8_t>(ini.ReadInteger("main", "vcenter", 0));
    // The entry count is returned unclamped; LoadDia bounds it by the sections present and by
    // MaxDiaEntries.
    return ini.ReadInteger("main", "diaszam", 0);
}

// Keys are tried in a fixed order: id, kep, text, separator, goto, caption, then the book, song
// and verse names. The first one that matches decides what the entry is.
tDiaItem ParseDiaItem(const tDiaIni &ini, const std::string &section, const tDiaReadContext &ctx)
{
    const std::string id = TextOr(ini, section, "id", ctx);
    // The id is looked up only when stores were given; an id that matches no verse falls through
    // to the keys after it.
    if (!id.empty() && ctx.Stores)
        if (tVersszak *verse = FindVerseById(*ctx.Stores, HexToInt(id)))
            return {verse, {}};
    if (const std::string kep = TextOr(ini, section, "kep", ctx); !kep.empty())
        return FileItem(ResolveDiaPath(kep, ctx), true);
    if (const std::string text = TextOr(ini, section, "text", ctx); !text.empty())
        return FileItem(ResolveDiaPath(text, ctx), false);
    // A separator key counts even with an empty value, unlike kep, text and goto, which need a
    // non-empty value.
    if (const auto separator = Text(ini, section, "separator", ctx))
        return {new tTxSeparator(TrimRight(*separator)), {}};
    if (const std::string target = TextOr(ini, section, "goto", ctx); !target.empty()) {
        auto *jump = new tTxGoto(target);
        // A negative repeat count becomes 0.
        jump->RepeatCount = std::max(0, ini.ReadInteger(section, "repeat", 0));
        return {jump, {}};
    }
    // A caption key alone is enough to make a literal, even when it is empty.
    if (const auto caption = Text(ini, section, "caption", ctx))
        return {LiteralItem(ini, section, *caption, ctx), {}};

    const std::string kotet = TextOr(ini, section, "kotet", ctx);
    const std::string enek = TextOr(ini, section, "enek", ctx);
    const std::string versszak = TextOr(ini, section, "versszak", ctx);
    if (ctx.Stores)
        if (tVersszak *verse = FindVersszak(FindEnek(FindKotet(*ctx.Stores, kotet), enek), versszak))
            return {verse, {}};
    // An entry that named only an id gets a short error citing that id instead of an empty book
    // and song reference.
    if (kotet.empty() && enek.empty() && versszak.empty() && !id.empty())
        return {nullptr, "Nincs #" + id};
    return {nullptr, MissingVerseText(kotet, enek, versszak)};
}

void ReadDiaItemProps(const tDiaIni &ini, const std::string &section, const tDiaReadContext &ctx, tTxList &list,
                      int row)
{
    // The row's current properties are the starting point. A verse supplies its own sound and
    // photo files, which the section's options override only when they resolve to regular files.
    tTxListItemProperties p = list.GetProperties(row);
    if (const auto *verse = dynamic_cast<const tVersszak *>(list.GetTx(row))) {
        p.SoundFile = verse->GetSoundFile();
        p.FotoFile = verse->FotoFile();
    }
    ReadPathOption(ini, section, "soundfile", ctx, p.SoundFile);
    ReadPathOption(ini, section, "fotofile", ctx, p.FotoFile);
    // Every remaining property is read from the section with its default, so values from before
    // the load do not survive.
    p.ForwardMSec = ini.ReadInteger(section, "forwardmsec", 0);
    p.BkColor = ini.ReadInteger(section, "bkcolor", ColorNotSet);
    p.TxColor = ini.ReadInteger(section, "txcolor", ColorNotSet);
    p.HiColor = ini.ReadInteger(section, "hicolor", ColorNotSet);
    p.FontName = ini.ReadString(section, "fontname");
    p.FontSize = ClampDisplayNumber(tDisplayNumber::FontSize, ini.ReadInteger(section, "fontsize", 0));
    p.TitleSize = ClampDisplayNumber(tDisplayNumber::TitleSize, ini.ReadInteger(section, "titlesize", 0));
    p.Indent = ClampDisplayNumber(tDisplayNumber::Indent, ini.ReadInteger(section, "indent", 0));
    p.Spacing = ClampDisplayNumber(tDisplayNumber::Spacing, ini.ReadInteger(section, "spacing", 0));
    p.FontBold = static_cast<uint8_t>(ini.ReadInteger(section, "fontbold", 0));
    p.HCenter = static_cast<uint8_t>(ini.ReadInteger(section, "hcenter", 0));
    p.VCenter = static_cast<uint8_t>(ini.ReadInteger(section, "vcenter", 0));
    list.SetProperties(row, p);

    list.SetDblDia(row, ini.ReadBool(section, "dbldia"));
    list.SetSkipped(row, ini.ReadBool(section, "skipped"));
    const bool sound = ini.ReadBool(section, "sound");
    // The sound key wins and gives Play. Otherwise a row with a sound file gets Off and one
    // without gets None; for example, a verse with its own sound file and no sound key gets Off.
    list.SetSoundMode(row, sound ? tSoundMode::Play : p.SoundFile.empty() ? tSoundMode::None : tSoundMode::Off);
    list.SetSoundForward(row, ini.ReadBool(section, "soundforward"));
}

tDiaLoadResult LoadDia(const std::string &path, tTxList &list, const tKotetList &stores,
                       const tDiaErrorPolicy &policy, const std::string &programDir)
{
    tDiaIni ini;
    LoadDiaIni(path, ini); // a file that cannot be read is an empty song order
    const tFolderListings listings; // entries that name missing files list their folders once per load
    tDiaLoadResult result;
    // Paths inside are relative to the song order's own folder, wherever the current folder is.
    tDiaReadContext ctx{ExpandFileName(path, {}), programDir, true, &stores};
    // ctx.Utf8 starts true but is set here before any entry text is read; the head's own strings
    // are read unconverted.
    const int32_t count = ReadDiaHead(ini, result.Props, ctx.Utf8);
    // Sections missing among those present are reported; a count beyond the last one present is not followed.
    const int32_t last = std::min({count, ini.HighestNumberedSection(), MaxDiaEntries});
    // Only rows added by this load are reported or removed later; rows already in the list are
    // left alone.
    const int first = list.GetCount();
    const bool keepErrors = policy.UseTxHiba || policy.UseTxHibaMsg;
    for (int32_t i = 1; i <= last; ++i) {
        const std::string section = std::to_string(i);
        const tDiaItem item = ParseDiaItem(ini, section, ctx);
        tTxBase *tx = item.Tx;
        // A failed entry becomes an error row when either policy wants errors; otherwise it is
        // skipped and adds no row.
        if (!tx && keepErrors)
            tx = new tTxHiba(item.Error);
        if (!tx)
            continue;
        // Add's returned row index is passed straight on, so error rows get the section's
        // properties too.
        ReadDiaItemProps(ini, section, ctx, list, list.Add(tx));
    }

    const auto isError = [&](int row) { return dynamic_cast<const tTxHiba *>(list.GetTx(row)) != nullptr; };
    if (policy.UseTxHibaMsg) {
        std::string report;
        for (int row = first; row < list.GetCount(); ++row)
            if (isError(row))
                report += "\r" + std::to_string(row + 1) + ".dia " + list.GetTx(row)->Name;
        if (!report.empty())
            result.ErrorReport = "Betöltési hibák:" + report;
    }
    if (!policy.UseTxHiba)
        for (int row = list.GetCount() - 1; row >= first; --row)
            if (isError(row)) {
                tTxBase *tx = list.GetTx(row);
                list.Delete(row);
                // The row is removed from the list first and then freed, since the list only held
                // it.
                FreeItem(tx);
            }
    return result;
}
