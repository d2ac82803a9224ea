#pragma once
// The one settings object: machine-wide settings, the current profile and the profile list, the loaded song
// stores, remembered window places and the ini folders. Every setter compares, stores and notifies.

#include "core/uHotKeys.h"
#include "core/uProfil.h"
#include "core/uRoutines.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class tKotet;
class tMonitorSource;
class tRegistry;

// The loaded song stores in their display order; the list owns its stores.
using tKotetList = std::vector<std::unique_ptr<tKotet>>;

// Left, top, right, bottom, as windows and margins are stored.
struct tRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const tRect &) const = default;
};
// A window's geometry as the settings store it, and back.
inline tRect RectOf(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
inline QRect QRectOf(const tRect &r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Each projection margin, in projector pixels.
constexpr tIntRange BorderRange{0, 9999};
// A held button's repeat interval and first delay, in tenths of a second ("(nincs)" to "1 sec" on the settings
// page).
constexpr tIntRange CommRepRange{0, 10};

// The part this PC plays; chosen by the command line for one run and never stored.
namespace PcRole {
constexpr int32_t StandAlone = 0;
constexpr int32_t Controller = 1;
constexpr int32_t Projector = 2;
} // namespace PcRole

// The machine-wide settings with their defaults.
struct tGlobalVars {
    int32_t CommPort = 0;
    bool CommDown = true;
    std::array<int32_t, 8> CommBtn{1, 15, 16, 0, 0, 0, 0, 0}; // action codes of inputs 1..8
    std::array<int32_t, 2> CommSign{0, 0};                    // signal codes of outputs 1..2
    int32_t CommRep = 2;
    int32_t CommRep1 = 5;
    int32_t CommType = 0;
    int32_t Role = PcRole::StandAlone; // not stored
    bool DualOnControl = false;
    bool ForcedDual = false; // not stored
    std::string NetDir; // none chosen: a Windows drive means nothing on this system
    int32_t EndProg = 0;
    int32_t EndAsk = 0;
    std::array<std::string, 6> IPnum{};
    std::array<int32_t, 6> IPport{1024, 1024, 1024, 1024, 1024, 1024};
    int32_t RecIPport = 1024;
    // The controllers a projector PC accepts over TCP, separated by spaces, commas or semicolons (empty: any).
    std::string RecIPallowed;
    bool NetOnIP = true;
    bool HasNet = false;
    int32_t ScrCtrl = 0;
    int32_t ScrProj = 0;
    int32_t ScrFoto = 0;
    int32_t ScrRot = 0;
    bool HideCursor = true;
    bool SyncPoint = false;
    tRect Border;
    bool UseBorderRect = false;
    int32_t HKey = 0;
    int32_t SerialPort = 0;
    int32_t SerialBaud = 0;
    tTxtLines SerialOn, SerialOff, SerialBlank, SerialProj;
    bool SerialAskOn = false;
    bool SerialAskOff = false;
    bool SerialOffProj = true;
    bool SerialOnProj = true;
    bool SerialNetAsk = false;
    bool SerialNetAskOn = false;
    bool SerialFlowControl = true;
    bool ScholaMode = false;
    bool KorusMode = false;
    bool ForcedSchola = false; // not stored
    bool ForcedKorus = false;  // not stored
    bool UseAkkord = false;
    bool TavAkkord = false;
    bool ForcedAkkord = false; // not stored
    bool UseKotta = true;
    bool TavKotta = true;
    bool ShowKotta = true;    // not stored
    bool ForcedKotta = false; // not stored
    int32_t FotoFormUsage = 0;
    bool LargeBtns = false;
    int32_t SaveCnt = 0;
    int32_t KottaCnt = 0;
    // Run as a program with its arguments, never through a shell.
    std::string ShutdownCmd = "systemctl poweroff";
    int32_t MqttId = 0;
    std::string MqttU, MqttP, MqttC; // scrambled
    // The maker's web service that hands out broker ids ("https://host[:port]").
    std::string WebService = "https://lumora64.example";
    // The liturgy-of-the-hours web service that offers the yearly archives ("https://host[:port]").
    std::string BreviarService = "https://breviar.example";
    // The largest local-link frame a link accepts, in MiB (1..2047); a longer announced frame counts as garbage.
    int32_t NetMaxFrameMB = 64;
    // The MQTT broker. Plain TCP (port 1883) is what existing brokers and peers speak, but it sends the passwords
    // in clear; MqttTls chooses MQTT over TLS (port 8883, the server certificate always verified, MqttCaFile
    // adding the CA of a private broker). A port of 0 is the standard port of the chosen transport.
    std::string MqttHost = "mqtt.lumora64.example";
    int32_t MqttPort = 0;
    bool MqttTls = false;
    std::string MqttCaFile;
    // The broker's service accounts: the receiver account of projector PCs and the administration account of the
    // account commands. Passwords scrambled, as the remembered login.
    std::string MqttRecvU = "lumora-vetito", MqttRecvP;
    std::string MqttAdminU = "lumora-admin", MqttAdminP;
    // The largest packet the broker may announce, in MiB (1..2047).
    int32_t MqttMaxPacketMB = 32;

    bool operator==(const tGlobalVars &) const = default;
};

// Remembered window places, written by the windows themselves when they close. A state is 0 or 2 (maximised).
struct tWindowPlaces {
    tRect MainRect;
    int32_t MainState = 0;
    tRect FotoRect;
    int32_t FotoState = 0;
    tRect AddRect;
    int32_t AddState = 0;
    tRect Add1Rect;
    int32_t Add1State = 0;
    tRect EditorRect;
    bool EditorMax = false;

    bool operator==(const tWindowPlaces &) const = default;
};

// Who re-applies the settings after a change, in the order they are told.
enum class tSettingsReceiver { ProjectionWindow = 0, MainWindow = 1, LinkHub = 2, PhotoWindow = 3, MainMenu = 4 };

class tGlobals : public QObject {
    Q_OBJECT
public:
    // fontFamilies: the installed font families, for the default font. The new object becomes Globals().
    explicit tGlobals(std::vector<std::string> fontFamilies = {}, QObject *parent = nullptr);
    ~tGlobals() override;

    static std::string ChooseDefaultFont(const std::vector<std::string> &fontFamilies);
    const std::string &DefaultFont() const { return m_defaultFont; }
    const std::vector<std::string> &FontFamilies() const { return m_fontFamilies; }

    void SetDirectories(const std::string &exeDir, const std::string &storeDir, const std::string &iniDiaDir,
                        const std::string &breviarDir);
    const std::string &ExeDir() const { return m_exeDir; }
    const std::string &StoreDir() const { return m_storeDir; }
    const std::string &IniDiaDir() const { return m_iniDiaDir; }
    const std::string &BreviarDir() const { return m_breviarDir; }

    // Monitors for the Scr* corrections and FitRectToMonitor; without a source there is one monitor of no size.
    void SetMonitorSource(const tMonitorSource *monitors) { m_monitors = monitors; }

    void SetDefaults();

    // ---- change notification
    void BeginUpdate();
    void EndUpdate();
    void NotifyChanged();
    // Tells the registered receivers, in their order, to re-read the settings.
    void SettingsChanged();
    // Registers fn for slot; when context is given, the slot empties itself once context is destroyed.
    void RegisterReceiver(tSettingsReceiver slot, std::function<void()> fn, QObject *context = nullptr);
    void UnregisterReceiver(tSettingsReceiver slot);

    // ---- machine-wide settings: one getter and setter each; Vars() reads the whole record
    const tGlobalVars &Vars() const { return m_vars; }
    // The script lists and the forced flags are written directly and notify nothing.
    tTxtLines &SerialOn() { return m_vars.SerialOn; }
    tTxtLines &SerialOff() { return m_vars.SerialOff; }
    tTxtLines &SerialBlank() { return m_vars.SerialBlank; }
    tTxtLines &SerialProj() { return m_vars.SerialProj; }
    void SetForcedDual(bool on) { m_vars.ForcedDual = on; }
    void SetForcedSchola(bool on) { m_vars.ForcedSchola = on; }
    void SetForcedKorus(bool on) { m_vars.ForcedKorus = on; }
    void SetForcedAkkord(bool on) { m_vars.ForcedAkkord = on; }
    void SetForcedKotta(bool on) { m_vars.ForcedKotta = on; }
    // An option is on when it is stored on or forced by the command line.
    bool DualOn() const { return m_vars.DualOnControl || m_vars.ForcedDual; }
    bool ScholaOn() const { return m_vars.ScholaMode || m_vars.ForcedSchola; }
    bool KorusOn() const { return m_vars.KorusMode || m_vars.ForcedKorus; }
    bool AkkordOn() const { return m_vars.UseAkkord || m_vars.ForcedAkkord; }
    bool KottaOn() const { return m_vars.UseKotta || m_vars.ForcedKotta; }

    void SetCommPort(int32_t v) { Change(m_vars.CommPort, v); }
    int32_t GetCommPort() const { return m_vars.CommPort; }
    void SetCommDown(bool v) { Change(m_vars.CommDown, v); }
    bool GetCommDown() const { return m_vars.CommDown; }
    // Inputs n = 1..8 and outputs n = 1..2; other n change nothing and read 0 (or "?0").
    void SetCommBtn(int n, int32_t code);
    int32_t GetCommBtn(int n) const;
    void SetCommSign(int n, int32_t code);
    int32_t GetCommSign(int n) const;
    std::string GetCommBtnCode(int n) const;
    std::string GetCommSignCode(int n) const;
    // By 4-letter code; a text that is no code changes nothing.
    void SetCommBtnCode(int n, const std::string &code);
    void SetCommSignCode(int n, const std::string &code);
    void SetCommRep(int32_t v) { Change(m_vars.CommRep, CommRepRange.Clamp(v)); }
    int32_t GetCommRep() const { return m_vars.CommRep; }
    void SetCommRep1(int32_t v) { Change(m_vars.CommRep1, CommRepRange.Clamp(v)); }
    int32_t GetCommRep1() const { return m_vars.CommRep1; }
    void SetCommType(int32_t v) { Change(m_vars.CommType, v); }
    int32_t GetCommType() const { return m_vars.CommType; }
    void SetRole(int32_t v) { Change(m_vars.Role, v); }
    int32_t GetRole() const { return m_vars.Role; }
    bool IsProjectorPc() const { return m_vars.Role == PcRole::Projector; }
    // The role of the command line: the role for the run until the settings dialog changes it, and for good
    // whether this copy writes the settings.
    void StartAs(int32_t role)
    {
        m_startRole = role;
        SetRole(role);
    }
    // A copy started as a projector PC never writes the settings: it may run beside the copy that does, and it
    // holds what its controller sent. Any other copy writes them, whatever role it plays for the run.
    bool StartedAsProjector() const { return m_startRole == PcRole::Projector; }
    void SetDualOnControl(bool v) { Change(m_vars.DualOnControl, v); }
    bool GetDualOnControl() const { return m_vars.DualOnControl; }
    void SetNetDir(const std::string &v) { Change(m_vars.NetDir, v); }
    const std::string &GetNetDir() const { return m_vars.NetDir; }
    void SetEndProg(int32_t v) { Change(m_vars.EndProg, v); }
    int32_t GetEndProg() const { return m_vars.EndProg; }
    void SetEndAsk(int32_t v) { Change(m_vars.EndAsk, v); }
    int32_t GetEndAsk() const { return m_vars.EndAsk; }
    // Links n = 1..6; other n change nothing and read "" and 0.
    void SetIPnum(int n, const std::string &address);
    std::string GetIPnum(int n) const;
    void SetIPport(int n, int32_t port);
    int32_t GetIPport(int n) const;
    void SetRecIPport(int32_t v) { Change(m_vars.RecIPport, v); }
    int32_t GetRecIPport() const { return m_vars.RecIPport; }
    void SetRecIPallowed(const std::string &v) { Change(m_vars.RecIPallowed, v); }
    const std::string &GetRecIPallowed() const { return m_vars.RecIPallowed; }
    void SetNetOnIP(bool v) { Change(m_vars.NetOnIP, v); }
    bool GetNetOnIP() const { return m_vars.NetOnIP; }
    void SetHasNet(bool v) { Change(m_vars.HasNet, v); }
    bool GetHasNet() const { return m_vars.HasNet; }
    // A monitor index that is not present reads, and is stored, as 0 (the first monitor).
    void SetScrCtrl(int32_t v) { Change(m_vars.ScrCtrl, PresentMonitor(v)); }
    void SetScrProj(int32_t v) { Change(m_vars.ScrProj, PresentMonitor(v)); }
    void SetScrFoto(int32_t v) { Change(m_vars.ScrFoto, PresentMonitor(v)); }
    int32_t GetScrCtrl() const { return PresentMonitor(m_vars.ScrCtrl); }
    int32_t GetScrProj() const { return PresentMonitor(m_vars.ScrProj); }
    int32_t GetScrFoto() const { return PresentMonitor(m_vars.ScrFoto); }
    void SetScrRot(int32_t v) { Change(m_vars.ScrRot, v); }
    int32_t GetScrRot() const { return m_vars.ScrRot; }
    void SetHideCursor(bool v) { Change(m_vars.HideCursor, v); }
    bool GetHideCursor() const { return m_vars.HideCursor; }
    void SetSyncPoint(bool v) { Change(m_vars.SyncPoint, v); }
    bool GetSyncPoint() const { return m_vars.SyncPoint; }
    void SetBorder(const tRect &v) { Change(m_vars.Border, v); }
    const tRect &GetBorder() const { return m_vars.Border; }
    void SetUseBorderRect(bool v) { Change(m_vars.UseBorderRect, v); }
    bool GetUseBorderRect() const { return m_vars.UseBorderRect; }
    void SetHKey(int32_t v) { Change(m_vars.HKey, v); }
    int32_t GetHKey() const { return m_vars.HKey; }
    void SetSerialPort(int32_t v) { Change(m_vars.SerialPort, v); }
    int32_t GetSerialPort() const { return m_vars.SerialPort; }
    void SetSerialBaud(int32_t v) { Change(m_vars.SerialBaud, v); }
    int32_t GetSerialBaud() const { return m_vars.SerialBaud; }
    void SetSerialAskOn(bool v) { Change(m_vars.SerialAskOn, v); }
    bool GetSerialAskOn() const { return m_vars.SerialAskOn; }
    void SetSerialAskOff(bool v) { Change(m_vars.SerialAskOff, v); }
    bool GetSerialAskOff() const { return m_vars.SerialAskOff; }
    void SetSerialOffProj(bool v) { Change(m_vars.SerialOffProj, v); }
    bool GetSerialOffProj() const { return m_vars.SerialOffProj; }
    void SetSerialOnProj(bool v) { Change(m_vars.SerialOnProj, v); }
    bool GetSerialOnProj() const { return m_vars.SerialOnProj; }
    void SetSerialNetAsk(bool v) { Change(m_vars.SerialNetAsk, v); }
    bool GetSerialNetAsk() const { return m_vars.SerialNetAsk; }
    void SetSerialNetAskOn(bool v) { Change(m_vars.SerialNetAskOn, v); }
    bool GetSerialNetAskOn() const { return m_vars.SerialNetAskOn; }
    void SetSerialFlowControl(bool v) { Change(m_vars.SerialFlowControl, v); }
    bool GetSerialFlowControl() const { return m_vars.SerialFlowControl; }
    void SetScholaMode(bool v) { Change(m_vars.ScholaMode, v); }
    bool GetScholaMode() const { return m_vars.ScholaMode; }
    void SetKorusMode(bool v) { Change(m_vars.KorusMode, v); }
    bool GetKorusMode() const { return m_vars.KorusMode; }
    void SetUseAkkord(bool v) { Change(m_vars.UseAkkord, v); }
    bool GetUseAkkord() const { return m_vars.UseAkkord; }
    void SetTavAkkord(bool v) { Change(m_vars.TavAkkord, v); }
    bool GetTavAkkord() const { return m_vars.TavAkkord; }
    void SetUseKotta(bool v) { Change(m_vars.UseKotta, v); }
    bool GetUseKotta() const { return m_vars.UseKotta; }
    void SetTavKotta(bool v) { Change(m_vars.TavKotta, v); }
    bool GetTavKotta() const { return m_vars.TavKotta; }
    void SetShowKotta(bool v) { Change(m_vars.ShowKotta, v); }
    bool GetShowKotta() const { return m_vars.ShowKotta; }
    void SetFotoFormUsage(int32_t v) { Change(m_vars.FotoFormUsage, v); }
    int32_t GetFotoFormUsage() const { return m_vars.FotoFormUsage; }
    void SetLargeBtns(bool v) { Change(m_vars.LargeBtns, v); }
    bool GetLargeBtns() const { return m_vars.LargeBtns; }
    void SetSaveCnt(int32_t v) { Change(m_vars.SaveCnt, v); }
    int32_t GetSaveCnt() const { return m_vars.SaveCnt; }
    void SetKottaCnt(int32_t v) { Change(m_vars.KottaCnt, v); }
    int32_t GetKottaCnt() const { return m_vars.KottaCnt; }
    void SetShutdownCmd(const std::string &v) { Change(m_vars.ShutdownCmd, v); }
    const std::string &GetShutdownCmd() const { return m_vars.ShutdownCmd; }
    void SetMqttId(int32_t v) { Change(m_vars.MqttId, v); }
    int32_t GetMqttId() const { return m_vars.MqttId; }
    void SetMqttU(const std::string &v) { Change(m_vars.MqttU, v); }
    const std::string &GetMqttU() const { return m_vars.MqttU; }
    void SetMqttP(const std::string &v) { Change(m_vars.MqttP, v); }
    const std::string &GetMqttP() const { return m_vars.MqttP; }
    void SetMqttC(const std::string &v) { Change(m_vars.MqttC, v); }
    const std::string &GetMqttC() const { return m_vars.MqttC; }
    void SetWebService(const std::string &v) { Change(m_vars.WebService, v); }
    const std::string &GetWebService() const { return m_vars.WebService; }
    void SetBreviarService(const std::string &v) { Change(m_vars.BreviarService, v); }
    const std::string &GetBreviarService() const { return m_vars.BreviarService; }
    void SetNetMaxFrameMB(int32_t v) { Change(m_vars.NetMaxFrameMB, std::clamp(v, 1, 2047)); }
    int32_t GetNetMaxFrameMB() const { return m_vars.NetMaxFrameMB; }
    void SetMqttHost(const std::string &v) { Change(m_vars.MqttHost, v); }
    const std::string &GetMqttHost() const { return m_vars.MqttHost; }
    void SetMqttPort(int32_t v) { Change(m_vars.MqttPort, std::clamp(v, 0, 65535)); }
    int32_t GetMqttPort() const { return m_vars.MqttPort; }
    void SetMqttTls(bool v) { Change(m_vars.MqttTls, v); }
    bool GetMqttTls() const { return m_vars.MqttTls; }
    void SetMqttCaFile(const std::string &v) { Change(m_vars.MqttCaFile, v); }
    const std::string &GetMqttCaFile() const { return m_vars.MqttCaFile; }
    void SetMqttRecvU(const std::string &v) { Change(m_vars.MqttRecvU, v); }
    const std::string &GetMqttRecvU() const { return m_vars.MqttRecvU; }
    void SetMqttRecvP(const std::string &v) { Change(m_vars.MqttRecvP, v); }
    const std::string &GetMqttRecvP() const { return m_vars.MqttRecvP; }
    void SetMqttAdminU(const std::string &v) { Change(m_vars.MqttAdminU, v); }
    const std::string &GetMqttAdminU() const { return m_vars.MqttAdminU; }
    void SetMqttAdminP(const std::string &v) { Change(m_vars.MqttAdminP, v); }
    const std::string &GetMqttAdminP() const { return m_vars.MqttAdminP; }
    void SetMqttMaxPacketMB(int32_t v) { Change(m_vars.MqttMaxPacketMB, std::clamp(v, 1, 2047)); }
    int32_t GetMqttMaxPacketMB() const { return m_vars.MqttMaxPacketMB; }

    // ---- song stores (identity comparison)
    void SetKotetList(std::shared_ptr<tKotetList> list);
    tKotetList *KotetList() const { return m_kotetList.get(); }
    int KotetCount() const { return m_kotetList ? int(m_kotetList->size()) : 0; }

    // ---- profiles: the current profile's values are in Profil(); its setters compare, store and notify
    const tProfil &Profil() const { return m_profil; }
    const tProfiles &Profiles() const { return m_profiles; }
    int32_t ProfilCount() const { return int32_t(m_profiles.size()); }
    int32_t ProfilIndex() const { return m_profilIndex; }
    int32_t StartProfilIndex() const { return m_startProfilIndex; }

    void SetAutoResize(bool v) { Change(m_profil.AutoResize, v); }
    bool GetAutoResize() const { return m_profil.AutoResize; }
    void SetFxxGrp(bool v) { Change(m_profil.FxxGrp, v); }
    bool GetFxxGrp() const { return m_profil.FxxGrp; }
    void SetHideOnScrollLock(bool v) { Change(m_profil.HideOnScrollLock, v); }
    bool GetHideOnScrollLock() const { return m_profil.HideOnScrollLock; }
    void SetNoQuerySave(bool v) { Change(m_profil.NoQuerySave, v); }
    bool GetNoQuerySave() const { return m_profil.NoQuerySave; }
    void SetLstSearch(bool v) { Change(m_profil.LstSearch, v); }
    bool GetLstSearch() const { return m_profil.LstSearch; }
    void SetIndentedLst(bool v) { Change(m_profil.IndentedLst, v); }
    bool GetIndentedLst() const { return m_profil.IndentedLst; }
    void SetShowBlankPic(bool v) { Change(m_profil.ShowBlankPic, v); }
    bool GetShowBlankPic() const { return m_profil.ShowBlankPic; }
    void SetNoTxtTitle(bool v) { Change(m_profil.NoTxtTitle, v); }
    bool GetNoTxtTitle() const { return m_profil.NoTxtTitle; }
    void SetAutoLoadDia(bool v) { Change(m_profil.AutoLoadDia, v); }
    bool GetAutoLoadDia() const { return m_profil.AutoLoadDia; }
    void SetUseDblDia(bool v) { Change(m_profil.UseDblDia, v); }
    bool GetUseDblDia() const { return m_profil.UseDblDia; }
    void SetUseSound(bool v) { Change(m_profil.UseSound, v); }
    bool GetUseSound() const { return m_profil.UseSound; }
    void SetAutoSndFwd(bool v) { Change(m_profil.AutoSndFwd, v); }
    bool GetAutoSndFwd() const { return m_profil.AutoSndFwd; }
    void SetHCenter(bool v) { Change(m_profil.HCenter, v); }
    bool GetHCenter() const { return m_profil.HCenter; }
    void SetVCenter(bool v) { Change(m_profil.VCenter, v); }
    bool GetVCenter() const { return m_profil.VCenter; }
    void SetUseSongLst(bool v) { Change(m_profil.UseSongLst, v); }
    bool GetUseSongLst() const { return m_profil.UseSongLst; }
    void SetHideFxx(bool v) { Change(m_profil.HideFxx, v); }
    bool GetHideFxx() const { return m_profil.HideFxx; }
    void SetUseTxHiba(bool v) { Change(m_profil.UseTxHiba, v); }
    bool GetUseTxHiba() const { return m_profil.UseTxHiba; }
    void SetUseTxHibaMsg(bool v) { Change(m_profil.UseTxHibaMsg, v); }
    bool GetUseTxHibaMsg() const { return m_profil.UseTxHibaMsg; }
    void SetStrikeProjektSignal(bool v) { Change(m_profil.StrikeProjektSignal, v); }
    bool GetStrikeProjektSignal() const { return m_profil.StrikeProjektSignal; }
    void SetAlwaysDiaTabs(bool v) { Change(m_profil.AlwaysDiaTabs, v); }
    bool GetAlwaysDiaTabs() const { return m_profil.AlwaysDiaTabs; }
    void SetUseTransitions(bool v) { Change(m_profil.UseTransitions, v); }
    bool GetUseTransitions() const { return m_profil.UseTransitions; }
    void SetInverzKotta(bool v) { Change(m_profil.InverzKotta, v); }
    bool GetInverzKotta() const { return m_profil.InverzKotta; }
    void SetHideTitle(bool v) { Change(m_profil.HideTitle, v); }
    bool GetHideTitle() const { return m_profil.HideTitle; }
    void SetHideMain(bool v) { Change(m_profil.HideMain, v); }
    bool GetHideMain() const { return m_profil.HideMain; }
    void SetAutoSave(bool v) { Change(m_profil.AutoSave, v); }
    bool GetAutoSave() const { return m_profil.AutoSave; }
    void SetBkColor(int32_t v) { Change(m_profil.BkColor, v); }
    int32_t GetBkColor() const { return m_profil.BkColor; }
    void SetTxtColor(int32_t v) { Change(m_profil.TxtColor, v); }
    int32_t GetTxtColor() const { return m_profil.TxtColor; }
    void SetHiColor(int32_t v) { Change(m_profil.HiColor, v); }
    int32_t GetHiColor() const { return m_profil.HiColor; }
    void SetBlankColor(int32_t v) { Change(m_profil.BlankColor, v); }
    int32_t GetBlankColor() const { return m_profil.BlankColor; }
    void SetFontSize(int32_t v) { Change(m_profil.FontSize, v); }
    int32_t GetFontSize() const { return m_profil.FontSize; }
    void SetTitleSize(int32_t v) { Change(m_profil.TitleSize, v); }
    int32_t GetTitleSize() const { return m_profil.TitleSize; }
    void SetListSize(int32_t v) { Change(m_profil.ListSize, v); }
    int32_t GetListSize() const { return m_profil.ListSize; }
    void SetLeftIndent(int32_t v) { Change(m_profil.LeftIndent, v); }
    int32_t GetLeftIndent() const { return m_profil.LeftIndent; }
    void SetHintStart(int32_t v) { Change(m_profil.HintStart, v); }
    int32_t GetHintStart() const { return m_profil.HintStart; }
    void SetHintStop(int32_t v) { Change(m_profil.HintStop, v); }
    int32_t GetHintStop() const { return m_profil.HintStop; }
    void SetDiaLstSplit(int32_t v) { Change(m_profil.DiaLstSplit, v); }
    int32_t GetDiaLstSplit() const { return m_profil.DiaLstSplit; }
    void SetSpacing100(int32_t v) { Change(m_profil.Spacing100, v); }
    int32_t GetSpacing100() const { return m_profil.Spacing100; }
    void SetLstLimit1(int32_t v) { Change(m_profil.LstLimit1, v); }
    int32_t GetLstLimit1() const { return m_profil.LstLimit1; }
    void SetLstLimit2(int32_t v) { Change(m_profil.LstLimit2, v); }
    int32_t GetLstLimit2() const { return m_profil.LstLimit2; }
    void SetUseLstLimit(int32_t v) { Change(m_profil.UseLstLimit, v); }
    int32_t GetUseLstLimit() const { return m_profil.UseLstLimit; }
    void SetBgMode(int32_t v) { Change(m_profil.BgMode, v); }
    int32_t GetBgMode() const { return m_profil.BgMode; }
    void SetKottaPerc(int32_t v) { Change(m_profil.KottaPerc, v); }
    int32_t GetKottaPerc() const { return m_profil.KottaPerc; }
    void SetAkkordPerc(int32_t v) { Change(m_profil.AkkordPerc, v); }
    int32_t GetAkkordPerc() const { return m_profil.AkkordPerc; }
    void SetBackTransPerc(int32_t v) { Change(m_profil.BackTransPerc, v); }
    int32_t GetBackTransPerc() const { return m_profil.BackTransPerc; }
    void SetBlankTransPerc(int32_t v) { Change(m_profil.BlankTransPerc, v); }
    int32_t GetBlankTransPerc() const { return m_profil.BlankTransPerc; }
    void SetStretchMode(int32_t v) { Change(m_profil.StretchMode, v); }
    int32_t GetStretchMode() const { return m_profil.StretchMode; }
    void SetFontName(const std::string &v) { Change(m_profil.FontName, v); }
    const std::string &GetFontName() const { return m_profil.FontName; }
    void SetListName(const std::string &v) { Change(m_profil.ListName, v); }
    const std::string &GetListName() const { return m_profil.ListName; }
    void SetBlankPicFile(const std::string &v) { Change(m_profil.BlankPicFile, v); }
    const std::string &GetBlankPicFile() const { return m_profil.BlankPicFile; }
    void SetDiaDir(const std::string &v) { Change(m_profil.DiaDir, v); }
    const std::string &GetDiaDir() const { return m_profil.DiaDir; }
    void SetDiaDir2(const std::string &v) { Change(m_profil.DiaDir2, v); }
    const std::string &GetDiaDir2() const { return m_profil.DiaDir2; }
    void SetDefCharAttribs(uint8_t v) { Change(m_profil.DefCharAttribs, v); }
    uint8_t GetDefCharAttribs() const { return m_profil.DefCharAttribs; }
    // 100..2000 ms.
    void SetMaxTransTime(uint32_t ms) { Change(m_profil.MaxTransTime, ClampTransTime(ms)); }
    uint32_t GetMaxTransTime() const { return m_profil.MaxTransTime; }
    // 1..99 tabs; the tab files follow the count.
    void SetNDiaLists(int32_t n);
    int32_t GetNDiaLists() const { return m_profil.NDiaLists; }
    // Tab n = 1..NDiaLists; other n change nothing and read "".
    void SetDiaListFile(int n, const std::string &file);
    std::string GetDiaListFile(int n) const;
    // Recent files n = 1..9.
    void SetLastFile(int n, const std::string &file);
    std::string GetLastFile(int n) const;
    // Function-key slots n = 1..12 (items compare by identity).
    void SetFxx(int n, tFxxItem item);
    tFxxItem GetFxx(int n) const;
    void SetFxxIsKotet(int n, bool wholeStore);
    bool GetFxxIsKotet(int n) const;
    // "F" + n + ": " and the store's name, " (fő énekrend)", the item's full title or nothing.
    std::string GetFxxCaption(int n) const;
    // Store flag words of the current profile, index i in store order; 3 outside the loaded stores.
    int32_t GetLmrFlags(int i);
    void SetLmrFlags(int i, int32_t word);
    bool LmrShown(int i) { return IsLmrShown(GetLmrFlags(i)); }
    bool LmrInSongLst(int i) { return IsLmrInSongLst(GetLmrFlags(i)); }
    bool LmrFavorite(int i) { return IsLmrFavorite(GetLmrFlags(i)); }
    // Brings a profile's flag words to the number of loaded stores (new words 3).
    void SyncLmrFlags(tProfil &profile) const;
    // The nine quick symbols of the current profile (no notification: they are exchanged around the editor).
    tQuickSymbols &Symbols() { return m_profil.Symbol; }

    static void CopyProfil(const tProfil &source, tProfil &destination) { destination = source; }
    // A copy of profile n (the current one written back first); an empty profile outside the list.
    tProfil GetProfil(int n);
    void SetProfil(int n, const tProfil &profile);
    void SetProfilIndex(int n);
    void SetProfilCount(int n);
    void SetStartProfilIndex(int n);
    // Applies p through the profile setters as one batch.
    void SelectProfile(const tProfil &p);

    // ---- persistence: the registry file (see tRegistry::DefaultFile); nothing is read or written without one
    void SetRegistryFile(const std::string &file) { m_registryFile = file; }
    const std::string &RegistryFile() const { return m_registryFile; }
    // Reads every setting, profile and key binding; a missing file or value keeps the defaults.
    bool LoadFromRegistry();
    // Writes everything as one atomic file replace; never on a copy started as a projector PC. False (with
    // LastRegistryError) when the file could not be written; the old file then stays whole.
    bool SaveToRegistry();
    const std::string &LastRegistryError() const { return m_registryError; }
    // SaveToRegistry for a save the operator asked for (the settings dialog's OK, closing the program): a failure
    // is shown in an error box naming the file and the reason, as the change would be lost at the next start.
    bool SaveToRegistryOrReport();
    void LoadFromRegistry(const tRegistry &registry);
    void SaveToRegistry(tRegistry &registry);
    // The reversible scrambling of the remembered broker values (letters only).
    static std::string ScrambleStr(const std::string &text);
    static std::string UnscrambleStr(const std::string &text);

    // ---- hot keys and window places
    tHotKeyTable &HotKeys() { return m_hotKeys; }
    const tHotKeyTable &HotKeys() const { return m_hotKeys; }
    tWindowPlaces &Windows() { return m_windows; }
    const tWindowPlaces &Windows() const { return m_windows; }

    // A window's first rectangle: its own bounds unless a saved one (non-zero right and bottom) exists, widened
    // and heightened to the window's minimum size.
    static tRect FormStartRect(const tRect &formBounds, const tRect &saved, int32_t minWidth, int32_t minHeight);
    // Shifts (and if need be shrinks) rect onto monitor (GetScrCtrl when negative).
    tRect FitRectToMonitor(const tRect &rect, int monitor) const;

private:
    template <typename T> void Change(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        NotifyChanged();
    }
    int32_t PresentMonitor(int32_t index) const;
    bool ReadRegistryFile(tRegistry &registry);
    void ReadProfile(const tRegistry &registry, const std::string &path, tProfil &profile) const;
    void WriteProfile(tRegistry &registry, const std::string &path, tProfil &profile) const;
    int MonitorCount() const;

    // Declared first so that the stores outlive the profiles' function-key items, which may point into them.
    std::shared_ptr<tKotetList> m_kotetList;
    tProfil m_profil;
    tGlobalVars m_vars;
    tProfiles m_profiles;
    int32_t m_profilIndex = -1;
    int32_t m_startProfilIndex = -1;
    int32_t m_startRole = PcRole::StandAlone;
    tWindowPlaces m_windows;
    tHotKeyTable m_hotKeys;
    std::string m_defaultFont;
    std::vector<std::string> m_fontFamilies;
    std::string m_exeDir, m_storeDir, m_iniDiaDir, m_breviarDir;
    const tMonitorSource *m_monitors = nullptr;
    bool m_changed = false;
    bool m_updating = false;

    struct tReceiver {
        std::function<void()> fn;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    std::array<tReceiver, 5> m_receivers;

    tGlobals *m_previous = nullptr;
    std::string m_registryFile;
    std::string m_registryError;
};

// The settings object in force (the last one created and not yet destroyed), or null before there is one.
tGlobals *Globals();
