#pragma once
// The projection state a controller sends to projector PCs: display properties, projecting and blank switches,
// modes, the word highlight and a remote command, as a packed 349-byte little-endian record. Built from the
// settings and the projection, applied through the settings setters, read the same from every transport.

#include "core/uGlobals.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class tProjektion;

// The record with its wire fields decoded; the comments give each field's offset.
struct tNetStateRec {
    static constexpr int kSize = 349;
    static constexpr int kMaxFontName = 255;

    int32_t BkColor = 0;      // 0; colours are Windows values 0x00BBGGRR, unchanged on the wire
    int32_t TxtColor = 0;     // 4
    int32_t BlankColor = 0;   // 8: the off colour
    int32_t FontSize = 0;     // 12
    int32_t TitleSize = 0;    // 16
    int32_t LeftIndent = 0;   // 20
    int32_t Spacing100 = 0;   // 24
    int32_t HKey = 0;         // 28
    int32_t HighlightPos = 0; // 32
    tRect Border;             // 36: left, top, right, bottom
    std::string FontName;     // 52: length byte, then up to 255 bytes of UTF-8
    bool HasBlankPic = false; // 308
    bool AutoResize = false;  // 309
    bool Projecting = false;  // 310
    bool ShowBlankPic = false;   // 311
    bool HCenter = false;        // 312
    bool VCenter = false;        // 313
    bool KorusMode = false;      // 314: becomes the receiver's ScholaMode
    bool TavAkkord = false;      // 315: becomes the receiver's UseAkkord
    bool TavKotta = false;       // 316: TavKotta and ShowKotta; becomes the receiver's ShowKotta
    bool UseTransitions = false; // 317
    uint32_t Command = 0;        // 318: 0 or a remote command (core/uRemoteCmds.h)
    bool HideTitle = false;      // 322
    bool InverzKotta = false;    // 323
    int32_t BgMode = 0;          // 324
    int32_t HiColor = 0;         // 328
    int32_t KottaPerc = 0;       // 332
    int32_t AkkordPerc = 0;      // 336
    int32_t BackTransPerc = 0;   // 340
    int32_t BlankTransPerc = 0;  // 344
    bool Bold = false;           // 348: the bold in effect; becomes bit 0 of the receiver's DefCharAttribs

    // Exactly kSize bytes. A font name longer than 255 bytes is cut before its first character that does not fit.
    QByteArray Encode() const;
    // The record in the first kSize bytes (more are ignored); nothing when fewer arrived. A font name that ends
    // in an incomplete UTF-8 character loses that character.
    static std::optional<tNetStateRec> Decode(const char *data, qsizetype size);
    static std::optional<tNetStateRec> Decode(const QByteArray &bytes) { return Decode(bytes.constData(), bytes.size()); }

    bool operator==(const tNetStateRec &) const = default;
};

// The record for the projection as it stands: its display properties in effect, switches and highlight, with
// the settings; command is the hub's pending command (0 = none).
tNetStateRec FillStateRec(const tGlobals &globals, const tProjektion &projection, uint32_t command);

// What a command code asks of a projector PC.
enum class tRemoteAction { None, CloseProgram, ShutdownPc, ProjectorOn, ProjectorOff, Unknown };
struct tRemoteCommand {
    tRemoteAction Action = tRemoteAction::None;
    bool KeepProjectorOn = false; // close or shut down without running the switch-off script
    bool operator==(const tRemoteCommand &) const = default;
};
tRemoteCommand DecodeRemoteCommand(uint32_t code);

// Applies a received record in its order: a command first (handed to doCommand, which the link hub owns; the
// record's settings follow only after CmdProjectorOn), an unknown command neither run nor applied; then the
// settings as one batch (one SettingsChanged), values brought into the settings' ranges and a background mode
// outside its values left alone; then, when there is a projection, its projecting, blank-picture and highlight.
// True when the settings were applied.
bool ApplyReceivedState(const tNetStateRec &record, tGlobals &globals, tProjektion *projection,
                        const std::function<void(const tRemoteCommand &)> &doCommand);
// The projection's part of an applied record: its projecting, blank-picture and highlight.
void ShowReceivedState(const tNetStateRec &record, tProjektion &projection);
