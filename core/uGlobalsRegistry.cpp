// The settings object's registry persistence: every machine-wide setting, every profile with its function-key
// slots and store marks, and the hot-key table, under "Software\Lumora" of the per-user registry store.
#include "core/uGlobals.h"

#include "core/uRemoteCmds.h"
#include "core/uRoutines.h"
#include "platform/uRegistry.h"
#include "store/uTxTarLib.h"

#include <QDebug>

#include <algorithm>
#include <regex>

namespace {

// Every machine-wide value and every "ProfilN" subkey lives under this key.
const std::string kTop = "Software\\Lumora";
// The order matters: both reading and writing compare against these very pointers. Index 0 lists
// hidden stores, index 1 stores kept out of the song list, and index 2 favourites.
const char *const kLmrSubkeys[] = {"HiddenLMRs", "NoSongLst", "FavoriteLMRs"};
// Values of the old layout, which kept profile 0 directly under the top key.
const char *const kOldLayoutValues[] = {"BkColor",   "TxtColor",   "BlankColor",   "FontName",  "FontSize",
                                        "TitleSize", "ListSize",   "AutoResize",   "LeftIndent", "BlankPicFile",
                                        "HintStart", "HintStop",   "DiaLstSplit",  "FxxGrp"};
constexpr int kMaxTextLines = 10000;    // lines of a free text or a script read at most
// Upper bound for the stored ProfilCount; the count read is clamped to 1..kMaxProfiles.
constexpr int kMaxProfiles = 1000;
constexpr int32_t kNoStartProfil = 99999; // how an unset start profile is stored
// The state value that stands for a maximised window; every other state is saved as not maximised
// and reads back as 0.
constexpr int32_t kMaximised = 2;

// Typed reading and writing of one key; a value of another type reads as absent.
class tKeyReader {
public:
    // Holds a reference to the registry, so a reader must not outlive it.
    tKeyReader(const tRegistry &reg, std::string key) : m_reg(reg), m_key(std::move(key)) {}
    std::optional<int32_t> Int(const std::string &name) const { return m_reg.ReadInt(m_key, name); }
    std::optional<std::string> Str(const std::string &name) const { return m_reg.ReadString(m_key, name); }
    // Any nonzero integer reads as true.
    std::optional<bool> Bool(const std::string &name) const
    {
        const auto v = Int(name);
        return v ? std::optional<bool>(*v != 0) : std::nullopt;
    }
    // Leaves the field untouched when the value is absent or of another type, so defaults survive.
    // Any type other than bool or string is converted from the 32-bit integer.
    template <typename T> void Get(const std::string &name, T &field) const
    {
        if constexpr (std::is_same_v<T, bool>) {
            if (auto v = Bool(name))
                field = *v;
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (auto v = Str(name))
                field = *v;
        } else if (auto v = Int(name)) {
            field = T(*v);
        }
    }
    // Lines name+0, name+1, ... up to the first missing one.
    std::vector<std::string> Lines(const std::string &name, int count = kMaxTextLines) const
    {
        std::vector<std::string> lines;
        // The count is capped at kMaxTextLines. Stored values line0..line2 with line3 missing give
        // three lines.
        for (int i = 0; i < std::min(count, kMaxTextLines); ++i) {
            auto line = Str(name + std::to_string(i));
            if (!line)
                break;
            lines.push_back(std::move(*line));
        }
        return lines;
    }
    bool Exists() const { return m_reg.KeyExists(m_key); }
    bool Has(const std::string &name) const { return m_reg.ValueExists(m_key, name); }

private:
    const tRegistry &m_reg;
    std::string m_key;
};

class tKeyWriter {
public:
    // Creates the key on construction, so even a writer that writes nothing leaves an empty key
    // behind.
    tKeyWriter(tRegistry &reg, std::string key) : m_reg(reg), m_key(std::move(key)) { m_reg.CreateKey(m_key); }
    void Int(const std::string &name, int32_t v) { m_reg.WriteInt(m_key, name, v); }
    void Bool(const std::string &name, bool v) { m_reg.WriteInt(m_key, name, v ? 1 : 0); }
    void Str(const std::string &name, const std::string &v) { m_reg.WriteString(m_key, name, v); }
    void Rect(const std::string &name, const tRect &r)
    {
        // Written as four values with suffixes, for example "BorderLeft" and "BorderTop".
        Int(name + "Left", r.Left);
        Int(name + "Top", r.Top);
        Int(name + "Right", r.Right);
        Int(name + "Bottom", r.Bottom);
    }
    // Replaces the lines stored as name+0, name+1, ...
    void Lines(const std::string &name, const tTxtLines &lines)
    {
        for (int i = 0; m_reg.DeleteValue(m_key, name + std::to_string(i)); ++i) {
        }
        int i = 0;
        for (const std::string_view line : lines)
            Str(name + std::to_string(i++), std::string(line));
    }

private:
    tRegistry &m_reg;
    std::string m_key;
};

// A rectangle is read only when its Left value exists.
void ReadRect(const tKeyReader &key, const std::string &name, tRect &r)
{
    if (!key.Has(name + "Left"))
        return;
    // Once Left exists, each of the other three values is set only if it is present itself.
    key.Get(name + "Left", r.Left);
    key.Get(name + "Top", r.Top);
    key.Get(name + "Right", r.Right);
    key.Get(name + "Bottom", r.Bottom);
}

tTxtLines ToTxtLines(const std::vector<std::string> &lines)
{
    tTxtLines out;
    for (const auto &l : lines)
        out.Add(l);
    return out;
}

std::string FileNameOnly(const std::string &path)
{
    // Both separators count. For "C:\a\b.x" and "a/b.x" the result is "b.x"; a name without a
    // separator comes back unchanged.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Hex8(uint32_t v)
{
    char buf[9];
    // Eight upper-case hex digits, zero-padded: 255 becomes "000000FF".
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Tries the values in order "kep", "text", "caption", "id", then the three names; the first one
// present decides. A picture or text whose file is missing gives an empty slot. A literal reads as
// many lines as "lines" says, and a negative count counts as 0. Verses need the store list, and an
// id is preferred over the names.
tFxxItem ReadFxxItem(const tKeyReader &slot, const tKotetList *stores)
{
    if (auto path = slot.Str("kep"))
        return MyFileExists(*path) ? MakeFxxItem(new tKep(*path)) : tFxxItem();
    if (auto path = slot.Str("text"))
        return MyFileExists(*path) ? MakeFxxItem(new tText(*path)) : tFxxItem();
    if (auto caption = slot.Str("caption")) {
        auto *text = new tLiteral;
        text->Name = *caption;
        text->Lines = slot.Lines("line", std::max(0, slot.Int("lines").value_or(0)));
        return MakeFxxItem(text);
    }
    if (!stores)
        return tFxxItem();
    if (auto id = slot.Str("id"))
        return MakeFxxItem(FindVerseById(*stores, HexToInt(*id)));
    const auto kotet = slot.Str("kotet"), enek = slot.Str("enek"), versszak = slot.Str("versszak");
    if (kotet && enek && versszak)
        return MakeFxxItem(FindVersszak(FindEnek(FindKotet(*stores, *kotet), *enek), *versszak));
    return tFxxItem();
}

void WriteFxxItem(tKeyWriter &slot, const tTxBase *item)
{
    // A verse is written with its id and its names, so ReadFxxItem always finds the id first. An
    // empty slot or an item of another type writes no values.
    if (auto *kep = dynamic_cast<const tKep *>(item)) {
        slot.Str("kep", kep->Name);
    } else if (auto *text = dynamic_cast<const tText *>(item)) {
        slot.Str("text", text->Name);
    } else if (auto *verse = dynamic_cast<const tVersszak *>(item)) {
        slot.Str("id", Hex8(verse->Id));
        slot.Str("versszak", verse->Name);
        slot.Str("enek", verse->Song ? verse->Song->Name : "");
        slot.Str("kotet", verse->Store() ? verse->Store()->Name : "");
    } else if (auto *literal = dynamic_cast<const tLiteral *>(item)) {
        slot.Str("caption", literal->Name);
        slot.Int("lines", int32_t(literal->Lines.size()));
        for (size_t i = 0; i < literal->Lines.size(); ++i)
            slot.Str("line" + std::to_string(i), std::string(literal->Lines[i]));
    }
}

// The store that a stored name stands for: the first whose path or file name equals it.
int FindStoreByName(const tKotetList *stores, const std::string &name)
{
    // Returns -1 when there is no store list or no store matches.
    if (!stores)
        return -1;
    for (size_t i = 0; i < stores->size(); ++i) {
        const std::string &path = (*stores)[i]->FileName;
        if (path == name || FileNameOnly(path) == name)
            return int(i);
    }
    return -1;
}

bool IsProfilKey(const std::string &name)
{
    // A case-insensitive whole-name match: "Profil12" and "PROFIL0" match, while "Profil" and
    // "Profil1x" do not.
    static const std::regex pattern("profil[0-9]+", std::regex::icase);
    return std::regex_match(name, pattern);
}

// The values of a profile key in the order they are written; v gets each name with its field, and its Tabs
// member the song-order tab files, which follow the tab count.
template <typename V> void VisitProfileValues(tProfil &p, V &v)
{
    // The reader and the writer share this visit, so names and order always match between loading
    // and saving.
    v("Name", p.Name);
    v("Psw", p.Psw);
    v("Flags", p.Flags);
    v("BkColor", p.BkColor);
    v("TxtColor", p.TxtColor);
    v("HiColor", p.HiColor);
    v("BlankColor", p.BlankColor);
    v("FontName", p.FontName);
    v("FontSize", p.FontSize);
    v("TitleSize", p.TitleSize);
    v("ListName", p.ListName);
    v("ListSize", p.ListSize);
    v("AutoResize", p.AutoResize);
    v("HideOnScrollLock", p.HideOnScrollLock);
    v("DefCharAttribs", p.DefCharAttribs);
    v("NoQuerySave", p.NoQuerySave);
    v("LeftIndent", p.LeftIndent);
    v("BlankPicFile", p.BlankPicFile);
    v("DiaDir", p.DiaDir);
    v("DiaDir2", p.DiaDir2);
    v("HintStart", p.HintStart);
    v("HintStop", p.HintStop);
    v("DiaLstSplit", p.DiaLstSplit);
    v("Spacing100", p.Spacing100);
    v("LstSearch", p.LstSearch);
    v("IndentedLst", p.IndentedLst);
    v("ShowBlankPic", p.ShowBlankPic);
    v("NoTxtTitle", p.NoTxtTitle);
    v("AutoLoadDia", p.AutoLoadDia);
    v("UseDblDia", p.UseDblDia);
    v("UseSound", p.UseSound);
    v("AutoSndFwd", p.AutoSndFwd);
    v("HCenter", p.HCenter);
    v("VCenter", p.VCenter);
    v("UseSongLst", p.UseSongLst);
    v("FxxGrp", p.FxxGrp);
    v("HideFxx", p.HideFxx);
    v("UseTxHiba", p.UseTxHiba);
    v("UseTxHibaMsg", p.UseTxHibaMsg);
    v("LstLimit1", p.LstLimit1);
    v("LstLimit2", p.LstLimit2);
    v("UseLstLimit", p.UseLstLimit);
    v("StrikeProjektSignal", p.StrikeProjektSignal);
    v("UseTransitions", p.UseTransitions);
    v("MaxTransTime", p.MaxTransTime);
    v("NDiaLists", p.NDiaLists);
    v("AlwaysDiaTabs", p.AlwaysDiaTabs);
    v("HideTitle", p.HideTitle);
    v("HideMain", p.HideMain);
    v("InverzKotta", p.InverzKotta);
    // Runs after NDiaLists has been visited, so reading can size the file list from the count just
    // read.
    v.Tabs(p);
    v("BgMode", p.BgMode);
    for (int n = 1; n <= LastFiles; ++n)
        v("LastFile" + std::to_string(n), p.LastFile[size_t(n - 1)]);
    v("KottaPerc", p.KottaPerc);
    v("AkkordPerc", p.AkkordPerc);
    v("BackTransPerc", p.BackTransPerc);
    v("BlankTransPerc", p.BlankTransPerc);
    v("AutoSave", p.AutoSave);
    v("StretchMode", p.StretchMode);
    // Nine symbol values, Symbol1..Symbol9.
    for (int n = 1; n <= 9; ++n)
        v("Symbol" + std::to_string(n), p.Symbol[size_t(n - 1)]);
}

struct tProfileReader {
    const tKeyReader &key;
    template <typename T> void operator()(const std::string &name, T &field) { key.Get(name, field); }
    // Tab 1's file is not stored.
    void Tabs(tProfil &p)
    {
        // Clamped before the resize, so a stored count out of range cannot size the list beyond
        // the allowed tab count.
        p.NDiaLists = ClampDiaLists(p.NDiaLists);
        p.DiaListFile.resize(size_t(p.NDiaLists));
        for (int t = 2; t <= p.NDiaLists; ++t)
            key.Get("DiaListFile" + std::to_string(t), p.DiaListFile[size_t(t - 1)]);
    }
};

struct tProfileWriter {
    tKeyWriter &key;
    // The bool and string overloads are exact non-template matches, so they win over the template;
    // every other field is written as a 32-bit integer.
    void operator()(const std::string &name, bool &field) { key.Bool(name, field); }
    void operator()(const std::string &name, std::string &field) { key.Str(name, field); }
    template <typename T> void operator()(const std::string &name, T &field) { key.Int(name, int32_t(field)); }
    void Tabs(tProfil &p)
    {
        for (int t = 2; t <= p.NDiaLists; ++t)
            key.Str("DiaListFile" + std::to_string(t), size_t(t) <= p.DiaListFile.size() ? p.DiaListFile[size_t(t - 1)] : "");
    }
};

// Mixed into every byte by ScrambleStr and UnscrambleStr; any change to it leaves strings
// scrambled earlier unreadable.
constexpr char kScrambleKey[] = "LumoraBrokerLogin";

} // namespace

// ---- scrambling -------------------------------------------------------------------------------------------

// Each byte, mixed with a fixed key, becomes two letters: its high half upper case, its low half lower case.
std::string tGlobals::ScrambleStr(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Besides the key byte, each byte is also mixed with the low byte of its position. A mixed
        // byte of 0x4E becomes "Eo", since 'A' + 4 is 'E' and 'a' + 14 is 'o'.
        const auto b = uint8_t(uint8_t(text[i]) ^ uint8_t(kScrambleKey[i % (sizeof kScrambleKey - 1)]) ^ uint8_t(i));
        out += char('A' + (b >> 4));
        out += char('a' + (b & 15));
    }
    return out;
}

std::string tGlobals::UnscrambleStr(const std::string &text)
{
    // An odd length, or a letter outside 'A'..'P' or 'a'..'p', yields an empty string rather than
    // a partial result.
    if (text.size() % 2 != 0)
        return {};
    std::string out;
    for (size_t i = 0; i < text.size() / 2; ++i) {
        const int hi = text[2 * i] - 'A', lo = text[2 * i + 1] - 'a';
        if (hi < 0 || hi > 15 || lo < 0 || lo > 15)
            return {};
        out += char(uint8_t(hi << 4 | lo) ^ uint8_t(kScrambleKey[i % (sizeof kScrambleKey - 1)]) ^ uint8_t(i));
    }
    return out;
}

// ---- loading ----------------------------------------------------------------------------------------------

bool tGlobals::ReadRegistryFile(tRegistry &reg)
{
    // An empty file name gives false with an empty error text; a load failure keeps the registry's
    // own error text.
    m_registryError.clear();
    if (m_registryFile.empty())
        return false;
    if (!reg.Load()) {
        m_registryError = reg.LastError();
        return false;
    }
    return true;
}

// When the file cannot be read, false is returned and the current settings are left as they are.
bool tGlobals::LoadFromRegistry()
{
    tRegistry reg(m_registryFile);
    if (!ReadRegistryFile(reg))
        return false;
    LoadFromRegistry(reg);
    return true;
}

void tGlobals::LoadFromRegistry(const tRegistry &reg)
{
    // The whole load runs in one update batch; values are applied through their setters, so their
    // checks also apply to what is read.
    BeginUpdate();
    const tKeyReader top(reg, kTop);
    if (top.Exists()) {
        // Each value present goes through its setter.
        auto setBool = [this, &top](const char *name, void (tGlobals::*set)(bool)) {
            if (auto v = top.Bool(name))
                (this->*set)(*v);
        };
        auto setInt = [this, &top](const char *name, void (tGlobals::*set)(int32_t)) {
            if (auto v = top.Int(name))
                (this->*set)(*v);
        };
        auto setStr = [this, &top](const char *name, void (tGlobals::*set)(const std::string &)) {
            if (auto v = top.Str(name))
                (this->*set)(*v);
        };
        setBool("HideCursor", &tGlobals::SetHideCursor);
        setInt("CommType", &tGlobals::SetCommType);
        setInt("CommPort", &tGlobals::SetCommPort);
        setBool("CommDown", &tGlobals::SetCommDown);
        // Eight button codes and two signal codes, numbered from 1.
        for (int n = 1; n <= 8; ++n)
            if (auto code = top.Str("CommBtn" + std::to_string(n)))
                SetCommBtnCode(n, *code);
        for (int n = 1; n <= 2; ++n)
            if (auto code = top.Str("CommSign" + std::to_string(n)))
                SetCommSignCode(n, *code);
        setInt("CommRep", &tGlobals::SetCommRep);
        setInt("CommRep1", &tGlobals::SetCommRep1);
        setStr("NetDir", &tGlobals::SetNetDir);
        if (auto v = top.Int("EndProg"))
            SetEndProg(IsEndProgCommand(uint32_t(*v)) ? *v : 0);
        setInt("EndAsk", &tGlobals::SetEndAsk);
        for (int n = 1; n <= 6; ++n) {
            // Six address slots. The first has no suffix ("IPnum", "IPport"), and the others run
            // "IPnum2" to "IPnum6".
            const std::string suffix = n == 1 ? "" : std::to_string(n);
            if (auto v = top.Str("IPnum" + suffix))
                SetIPnum(n, *v);
            if (auto v = top.Int("IPport" + suffix))
                SetIPport(n, *v);
        }
        setInt("RecIPport", &tGlobals::SetRecIPport);
        setStr("RecIPallowed", &tGlobals::SetRecIPallowed);
        setBool("NetOnIP", &tGlobals::SetNetOnIP);
        setBool("HasNet", &tGlobals::SetHasNet);
        // The monitor indices are kept as stored; the getters correct them for the monitors present.
        top.Get("ScrCtrl", m_vars.ScrCtrl);
        top.Get("ScrProj", m_vars.ScrProj);
        top.Get("ScrFoto", m_vars.ScrFoto);
        setInt("ScrRot", &tGlobals::SetScrRot);
        setBool("DualOnControl", &tGlobals::SetDualOnControl);
        setBool("SyncPoint", &tGlobals::SetSyncPoint);
        setInt("FotoFormUsage", &tGlobals::SetFotoFormUsage);
        setBool("LargeBtns", &tGlobals::SetLargeBtns);
        setInt("SaveCnt", &tGlobals::SetSaveCnt);
        setInt("KottaCnt", &tGlobals::SetKottaCnt);
        setStr("ShutdownCmd", &tGlobals::SetShutdownCmd);
        setInt("HKey", &tGlobals::SetHKey);
        setInt("SerialPort", &tGlobals::SetSerialPort);
        setInt("SerialBaud", &tGlobals::SetSerialBaud);
        setBool("SerialAskOn", &tGlobals::SetSerialAskOn);
        setBool("SerialAskOff", &tGlobals::SetSerialAskOff);
        setBool("SerialOffProj", &tGlobals::SetSerialOffProj);
        setBool("SerialOnProj", &tGlobals::SetSerialOnProj);
        setBool("SerialNetAsk", &tGlobals::SetSerialNetAsk);
        setBool("SerialNetAskOn", &tGlobals::SetSerialNetAskOn);
        setBool("SerialFlowControl", &tGlobals::SetSerialFlowControl);
        setBool("UseAkkord", &tGlobals::SetUseAkkord);
        setBool("TavAkkord", &tGlobals::SetTavAkkord);
        setBool("UseKotta", &tGlobals::SetUseKotta);
        setBool("TavKotta", &tGlobals::SetTavKotta);
        // Worked out only after both flags have been read.
        SetShowKotta(m_vars.UseKotta || m_vars.TavKotta);
        // These lists are replaced even when nothing is stored, and then they become empty.
        m_vars.SerialOn = ToTxtLines(top.Lines("SerialOn"));
        m_vars.SerialOff = ToTxtLines(top.Lines("SerialOff"));
        m_vars.SerialBlank = ToTxtLines(top.Lines("SerialBlank"));
        m_vars.SerialProj = ToTxtLines(top.Lines("SerialProj"));
        setBool("ScholaMode", &tGlobals::SetScholaMode);
        setBool("KorusMode", &tGlobals::SetKorusMode);
        setInt("MqttId", &tGlobals::SetMqttId);
        setStr("MqttU", &tGlobals::SetMqttU);
        setStr("MqttP", &tGlobals::SetMqttP);
        setStr("MqttC", &tGlobals::SetMqttC);
        setStr("WebService", &tGlobals::SetWebService);
        setStr("BreviarService", &tGlobals::SetBreviarService);
        setInt("NetMaxFrameMB", &tGlobals::SetNetMaxFrameMB);
        setStr("MqttHost", &tGlobals::SetMqttHost);
        setInt("MqttPort", &tGlobals::SetMqttPort);
        setBool("MqttTls", &tGlobals::SetMqttTls);
        setStr("MqttCaFile", &tGlobals::SetMqttCaFile);
        setStr("MqttRecvU", &tGlobals::SetMqttRecvU);
        setStr("MqttRecvP", &tGlobals::SetMqttRecvP);
        setStr("MqttAdminU", &tGlobals::SetMqttAdminU);
        setStr("MqttAdminP", &tGlobals::SetMqttAdminP);
        setInt("MqttMaxPacketMB", &tGlobals::SetMqttMaxPacketMB);
        // Starts from the current border, so values that are absent keep their current values, and
        // the result still goes through SetBorder.
        tRect border = m_vars.Border;
        ReadRect(top, "Border", border);
        SetBorder(border);
        setBool("UseBorderRect", &tGlobals::SetUseBorderRect);
        // An absent value keeps the current state; true becomes kMaximised and false becomes 0.
        if (auto max = top.Bool("WinMax"))
            m_windows.MainState = *max ? kMaximised : 0;
        ReadRect(top, "Main", m_windows.MainRect);
        ReadRect(top, "Foto", m_windows.FotoRect);
        if (auto max = top.Bool("FotoMax"))
            m_windows.FotoState = *max ? kMaximised : 0;
        ReadRect(top, "Add", m_windows.AddRect);
        if (auto max = top.Bool("AddMax"))
            m_windows.AddState = *max ? kMaximised : 0;
        ReadRect(top, "Add1", m_windows.Add1Rect);
        if (auto max = top.Bool("Add1Max"))
            m_windows.Add1State = *max ? kMaximised : 0;
        ReadRect(top, "Editor", m_windows.EditorRect);
        top.Get("EditorMax", m_windows.EditorMax);

        // Sized before any profile is read, so every ProfilN key below has a slot.
        if (auto count = top.Int("ProfilCount"))
            SetProfilCount(std::clamp(*count, 1, kMaxProfiles));
        // A stored kNoStartProfil fails the range check in SetStartProfilIndex and becomes -1.
        if (auto start = top.Int("StartProfilIndex"))
            SetStartProfilIndex(*start);
        if (top.Has("BkColor")) // the old layout: profile 0 under the top key; removed at the next save
            ReadProfile(reg, kTop, m_profiles[0]);
        m_hotKeys.ReadHotKeys(reg);
        // Read after the old layout, so an existing Profil0 key overrides the old values, and a
        // profile without its own key keeps them.
        for (int k = 0; k < ProfilCount(); ++k)
            ReadProfile(reg, kTop + "\\Profil" + std::to_string(k), m_profiles[size_t(k)]);
    }
    // Profile 0 is the general profile that everyone enters without a password, whatever the file says.
    for (size_t k = 0; k < m_profiles.size(); ++k)
        m_profiles[k].Flags = k == 0 ? (m_profiles[k].Flags | ProfilRight::General) & ~ProfilRight::Password
                                     : m_profiles[k].Flags & ~ProfilRight::General;
    // Re-applies the current profile through the setters, so the live settings match what was just
    // loaded.
    if (m_profilIndex != -1)
        SelectProfile(m_profiles[size_t(m_profilIndex)]);
    EndUpdate();
}

void tGlobals::ReadProfile(const tRegistry &reg, const std::string &path, tProfil &p) const
{
    const tKeyReader key(reg, path);
    // A profile without a key of its own keeps its items and store marks (so a converted old layout keeps them).
    if (!key.Exists())
        return;
    tProfileReader reader{key};
    VisitProfileValues(p, reader);
    // Each stored font must be among the known families; it falls back to the default font, and
    // the check is skipped while the family list is empty.
    p.MaxTransTime = ClampTransTime(p.MaxTransTime);
    for (std::string *font : {&p.FontName, &p.ListName})
        if (!m_fontFamilies.empty() && std::find(m_fontFamilies.begin(), m_fontFamilies.end(), *font) == m_fontFamilies.end())
            *font = m_defaultFont;

    for (int n = 1; n <= FxxSlots; ++n) {
        const tKeyReader slot(reg, path + "\\F" + std::to_string(n));
        // A missing slot key empties the slot, and a missing "iskotet" counts as false.
        p.Fxx[size_t(n - 1)] = slot.Exists() ? ReadFxxItem(slot, KotetList()) : tFxxItem();
        p.FxxIsKotet[size_t(n - 1)] = slot.Bool("iskotet").value_or(false);
    }

    // Every store starts with default marks; each subkey then lists store names under "1", "2",
    // ... up to the first gap. Names that match no loaded store are skipped.
    p.LmrFlags.assign(size_t(KotetCount()), LmrFlag::Default);
    for (const char *subkey : kLmrSubkeys) {
        const tKeyReader names(reg, path + "\\" + subkey);
        for (int i = 1;; ++i) {
            const auto name = names.Str(std::to_string(i));
            if (!name)
                break;
            const int store = FindStoreByName(KotetList(), *name);
            if (store < 0)
                continue;
            int32_t &w = p.LmrFlags[size_t(store)];
            // A hidden store loses its shown bit and a NoSongLst store its song-list bit, while a
            // favourite gains the favourite bit.
            w = subkey == kLmrSubkeys[0] ? ClearLmrShown(w) : subkey == kLmrSubkeys[1] ? ClearLmrInSongLst(w)
                                                                                        : SetLmrFavorite(w);
        }
    }
}

// ---- saving -----------------------------------------------------------------------------------------------

bool tGlobals::SaveToRegistry()
{
    m_registryError.clear();
    // How the copy was started decides, not the role the settings dialog set for the run.
    if (StartedAsProjector())
        return true;
    // Start from the file as it is, so that keys of others survive; never write over a file we cannot read.
    tRegistry reg(m_registryFile);
    // False with the reason in m_registryError; nothing is written.
    if (!ReadRegistryFile(reg))
        return false;
    SaveToRegistry(reg);
    if (!reg.Save()) {
        m_registryError = reg.LastError();
        return false;
    }
    return true;
}

bool tGlobals::SaveToRegistryOrReport()
{
    // On failure the user is shown the fixed message followed by the registry's error text.
    if (SaveToRegistry())
        return true;
    ErrorBox("A beállítások mentése nem sikerült, a módosítások a program következő indításakor elvesznek!\n" +
             m_registryError);
    return false;
}

void tGlobals::SaveToRegistry(tRegistry &reg)
{
    // Only fills the in-memory registry; writing it to disk is the caller's job.
    tKeyWriter top(reg, kTop);
    const tGlobalVars &v = m_vars;
    top.Bool("HideCursor", v.HideCursor);
    top.Int("CommType", v.CommType);
    top.Int("CommPort", v.CommPort);
    top.Bool("CommDown", v.CommDown);
    for (int n = 1; n <= 8; ++n)
        top.Str("CommBtn" + std::to_string(n), GetCommBtnCode(n));
    for (int n = 1; n <= 2; ++n)
        top.Str("CommSign" + std::to_string(n), GetCommSignCode(n));
    top.Int("CommRep", v.CommRep);
    top.Int("CommRep1", v.CommRep1);
    top.Str("NetDir", v.NetDir);
    top.Int("EndProg", v.EndProg);
    top.Int("EndAsk", v.EndAsk);
    top.Bool("DualOnControl", v.DualOnControl);
    for (int n = 1; n <= 6; ++n) {
        const std::string suffix = n == 1 ? "" : std::to_string(n);
        top.Str("IPnum" + suffix, GetIPnum(n));
        top.Int("IPport" + suffix, GetIPport(n));
    }
    top.Int("RecIPport", v.RecIPport);
    top.Str("RecIPallowed", v.RecIPallowed);
    top.Bool("NetOnIP", v.NetOnIP);
    top.Bool("HasNet", v.HasNet);
    top.Int("ScrCtrl", v.ScrCtrl);
    top.Int("ScrProj", v.ScrProj);
    top.Int("ScrFoto", v.ScrFoto);
    top.Int("ScrRot", v.ScrRot);
    top.Bool("SyncPoint", v.SyncPoint);
    top.Int("FotoFormUsage", v.FotoFormUsage);
    top.Bool("LargeBtns", v.LargeBtns);
    top.Int("SaveCnt", v.SaveCnt);
    top.Int("KottaCnt", v.KottaCnt);
    top.Str("ShutdownCmd", v.ShutdownCmd);
    top.Int("HKey", v.HKey);
    top.Int("ProfilCount", ProfilCount());
    // A start index of -1 is stored as kNoStartProfil.
    top.Int("StartProfilIndex", m_startProfilIndex < 0 ? kNoStartProfil : m_startProfilIndex);
    top.Rect("Border", v.Border);
    top.Bool("UseBorderRect", v.UseBorderRect);
    // Only kMaximised is saved as true.
    top.Bool("WinMax", m_windows.MainState == kMaximised);
    top.Rect("Main", m_windows.MainRect);
    top.Rect("Foto", m_windows.FotoRect);
    top.Bool("FotoMax", m_windows.FotoState == kMaximised);
    top.Rect("Add", m_windows.AddRect);
    top.Bool("AddMax", m_windows.AddState == kMaximised);
    top.Rect("Add1", m_windows.Add1Rect);
    top.Bool("Add1Max", m_windows.Add1State == kMaximised);
    top.Rect("Editor", m_windows.EditorRect);
    top.Bool("EditorMax", m_windows.EditorMax);
    top.Int("SerialPort", v.SerialPort);
    top.Int("SerialBaud", v.SerialBaud);
    top.Bool("SerialAskOn", v.SerialAskOn);
    top.Bool("SerialAskOff", v.SerialAskOff);
    top.Bool("SerialOffProj", v.SerialOffProj);
    top.Bool("SerialOnProj", v.SerialOnProj);
    top.Bool("SerialNetAsk", v.SerialNetAsk);
    top.Bool("SerialNetAskOn", v.SerialNetAskOn);
    top.Bool("SerialFlowControl", v.SerialFlowControl);
    top.Bool("UseAkkord", v.UseAkkord);
    top.Bool("TavAkkord", v.TavAkkord);
    top.Bool("UseKotta", v.UseKotta);
    top.Bool("TavKotta", v.TavKotta);
    top.Lines("SerialOn", v.SerialOn);
    top.Lines("SerialOff", v.SerialOff);
    top.Lines("SerialBlank", v.SerialBlank);
    top.Lines("SerialProj", v.SerialProj);
    top.Bool("ScholaMode", v.ScholaMode);
    top.Bool("KorusMode", v.KorusMode);
    top.Int("MqttId", v.MqttId);
    top.Str("MqttU", v.MqttU);
    top.Str("MqttP", v.MqttP);
    top.Str("MqttC", v.MqttC);
    top.Str("WebService", v.WebService);
    top.Str("BreviarService", v.BreviarService);
    top.Int("NetMaxFrameMB", v.NetMaxFrameMB);
    top.Str("MqttHost", v.MqttHost);
    top.Int("MqttPort", v.MqttPort);
    top.Bool("MqttTls", v.MqttTls);
    top.Str("MqttCaFile", v.MqttCaFile);
    top.Str("MqttRecvU", v.MqttRecvU);
    top.Str("MqttRecvP", v.MqttRecvP);
    top.Str("MqttAdminU", v.MqttAdminU);
    top.Str("MqttAdminP", v.MqttAdminP);
    top.Int("MqttMaxPacketMB", v.MqttMaxPacketMB);

    // The profiles are written afresh, so nothing of a deleted profile or a removed item survives. All of this
    // happens in memory and reaches the disk as one file replace.
    for (const auto &name : reg.SubKeys(kTop))
        if (IsProfilKey(name))
            DeleteRegKeyTree(reg, kTop, name);
    if (reg.ValueExists(kTop, "BkColor")) { // what is left of the old layout, read as profile 0 at the last load
        for (const char *name : kOldLayoutValues)
            reg.DeleteValue(kTop, name);
        DeleteRegKeyTree(reg, kTop, "HiddenLMRs");
        for (int n = 1; n <= FxxSlots; ++n)
            DeleteRegKeyTree(reg, kTop, "F" + std::to_string(n));
    }
    m_hotKeys.WriteHotKeys(reg);
    // The live values of the current profile are copied back first, so unsaved changes are
    // included.
    if (m_profilIndex != -1)
        m_profiles[size_t(m_profilIndex)] = m_profil;
    for (int k = 0; k < ProfilCount(); ++k)
        WriteProfile(reg, kTop + "\\Profil" + std::to_string(k), m_profiles[size_t(k)]);
}

// p is not const because SyncLmrFlags resizes its flag words and the visitor takes its fields by
// non-const reference.
void tGlobals::WriteProfile(tRegistry &reg, const std::string &path, tProfil &p) const
{
    tKeyWriter key(reg, path);
    tProfileWriter writer{key};
    VisitProfileValues(p, writer);

    for (int n = 1; n <= FxxSlots; ++n) {
        // A key is created for every slot, including empty ones, so reading finds "iskotet" for
        // each.
        tKeyWriter slot(reg, path + "\\F" + std::to_string(n));
        WriteFxxItem(slot, p.Fxx[size_t(n - 1)].get());
        slot.Bool("iskotet", p.FxxIsKotet[size_t(n - 1)]);
    }

    // After the sync, word i belongs to store i of KotetList(), which the names below rely on.
    SyncLmrFlags(p);
    for (const char *subkey : kLmrSubkeys) {
        tKeyWriter names(reg, path + "\\" + subkey);
        // Names are numbered from 1, matching the reader's loop, which stops at the first gap.
        int number = 0;
        for (size_t i = 0; i < p.LmrFlags.size(); ++i) {
            const int32_t w = p.LmrFlags[i];
            const bool listed = subkey == kLmrSubkeys[0] ? !IsLmrShown(w)
                                : subkey == kLmrSubkeys[1] ? !IsLmrInSongLst(w) : IsLmrFavorite(w);
            // Only the file name is stored; FindStoreByName accepts it on reading as well as a
            // full path.
            if (listed)
                names.Str(std::to_string(++number), FileNameOnly((*KotetList())[i]->FileName));
        }
    }
}
