#pragma once
// Song-order files (".dia"): one entry section per slide of a slide list with the row's options, and the "[main]"
// section with the song order's display properties; the entry reader, the entry writer and the whole file.

#include "core/uResult.h"
#include "store/uTxList.h"
#include "store/uTxTar.h"

#include <cstdint>
#include <string>

class tDiaIni;
class tDiaIniWriter;
class tSaveFileOps;

// What reading a song order needs to know beyond the file.
struct tDiaReadContext {
    std::string DiaFile;    // the song order's path: the base of relative paths
    std::string ProgramDir; // the second base of relative paths
    bool Utf8 = true;       // the head section's "utf8"; otherwise texts are Windows-1250
    const tKotetList *Stores = nullptr; // the loaded song stores, where verses are looked up
};

// One entry as read: the slide object, or the text of the error that stands for it.
struct tDiaItem {
    tTxBase *Tx = nullptr; // new, owned by the caller, unless it is a verse
    std::string Error;
};

// Reads the kind keys of the entry section.
tDiaItem ParseDiaItem(const tDiaIni &ini, const std::string &section, const tDiaReadContext &ctx);
// Reads the row options of the entry section into row of list, whose slide object is already in place.
void ReadDiaItemProps(const tDiaIni &ini, const std::string &section, const tDiaReadContext &ctx, tTxList &list,
                      int row);

// The head section; fills props and returns "diaszam".
int32_t ReadDiaHead(const tDiaIni &ini, tCommonProperties &props, bool &utf8);

// How the list that is saved shows its rows.
struct tDiaWriteOptions {
    bool DoubleSlides = true; // double slides honoured; otherwise no "dbldia"
    bool SoundColumns = true; // sound columns shown; otherwise no "sound" or "soundforward"
    bool Export = false;      // verses written as free texts
};

// The lines of one entry (without its section line) for row of list. A row without a slide object writes nothing.
void WriteDiaItem(tDiaIniWriter &out, const tTxList &list, int row, const std::string &diaFile,
                  const tDiaWriteOptions &options);

// The whole file: the head section, then one section per row.
std::string DiaFileText(const tTxList &list, const tCommonProperties &props, const std::string &diaFile,
                        const tDiaWriteOptions &options);

// What the profile says about entries that cannot be resolved.
struct tDiaErrorPolicy {
    bool UseTxHiba = false;    // keep them as error rows
    bool UseTxHibaMsg = false; // report them
};

struct tDiaLoadResult {
    tCommonProperties Props;
    // "Betöltési hibák:" and one line per error row, for the caller to show; empty when there is nothing to report.
    std::string ErrorReport;
};

// Appends the rows of the song order at path to list (a missing file reads as an empty song order). Objects other
// than verses are new; the list's holder frees them with FreeItem.
tDiaLoadResult LoadDia(const std::string &path, tTxList &list, const tKotetList &stores,
                       const tDiaErrorPolicy &policy, const std::string &programDir);
// Writes the song order to path by way of path + ".$$$", keeping the old file as path + ".bak"; the old file stays
// as it was when writing fails, and the message ("A fájl nem hozható létre: ..." or "A fájl nem írható felül: ...")
// names the cause.
tResult SaveDia(const std::string &path, const tTxList &list, const tCommonProperties &props,
                const tDiaWriteOptions &options, tSaveFileOps &ops);
tResult SaveDia(const std::string &path, const tTxList &list, const tCommonProperties &props,
                const tDiaWriteOptions &options);
