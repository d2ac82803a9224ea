/*
 * Tests tNetStateRec, the 349-byte state record one link sends another, along three paths.
 * FillStateRec builds it from the sender's tGlobals and current projection, Encode and Decode turn
 * it into bytes and back, and ApplyReceivedState writes a received record into tGlobals and the
 * projection. The fixture sets up a projection over a one-line text and counts the LinkHub
 * notifications tGlobals fires, so a test can check that an apply notifies at most once. A field
 * table pins every offset and width; other tests cover centring, modes, font names, ranges and
 * commands.
 */
#include "links/uNetStateRec.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "display/uProjektedForm.h"
#include "store/uTxTar.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Draws nothing and clamps the highlight position to 0..9, so FillStateRec has a highlight to read
// and ApplyReceivedState one to set.
struct WordPainter final : tTextSlidePainter {
    int pos = 0;
    void Draw(QImage &, const tLiteralBase &, const tCommonProperties &, const std::string &, bool) override {}
    int HighlightPos() const override { return pos; }
    void SetHighlightPos(int p) override { pos = std::clamp(p, 0, 9); }
};

// Bytes as "33 22 11 00".
std::string Hex(const QByteArray &bytes, int offset, int width)
{
    return bytes.mid(offset, width).toHex(' ').toStdString();
}

class uNetStateRec : public ::testing::Test {
protected:
    tGlobals globals;
    WordPainter painter;
    tProjektedFrame frame;
    tProjektion projection{frame, painter, [] { return tProjectionSettings(); }};
    int notifications = 0;

    void SetUp() override
    {
        projection.ApplySettings({64, 48});
        auto text = std::make_unique<tLiteral>();
        text->Lines = {"egy kettő három négy öt"};
        projection.SetCurrentItem(text.get());
        // Each LinkHub notification adds one, which the apply tests compare.
        globals.RegisterReceiver(tSettingsReceiver::LinkHub, [this] { ++notifications; });
    }

    // The sending PC of the field table below.
    void FillSender()
    {
        tCommonProperties &p = projection.CurrentProps();
        p.BkColor = 0x00112233;
        p.TxColor = 0x00FFFFFF;
        p.HiColor = 0x0000FFFF; // yellow: red and green
        p.OffColor = 0x00000080;
        p.FontName = "Liberation Sans";
        p.FontSize = 70;
        p.TitleSize = 12;
        p.Indent = 2;
        p.Spacing = 110;
        p.HCenter = 2;
        p.VCenter = 1;
        // A negative tilt shows that signed fields travel as two's complement, fb ff ff ff in the
        // table.
        globals.SetHKey(-5);
        globals.SetBorder({10, 20, 30, 40});
        globals.SetBlankPicFile("/kepek/fekete.png");
        globals.SetAutoResize(true);
        globals.SetKorusMode(true);
        globals.SetTavAkkord(true);
        globals.SetTavKotta(true);
        globals.SetShowKotta(true);
        globals.SetUseTransitions(true);
        globals.SetHideTitle(true);
        globals.SetInverzKotta(false);
        globals.SetBgMode(2);
        globals.SetKottaPerc(120);
        globals.SetAkkordPerc(80);
        globals.SetBackTransPerc(30);
        globals.SetBlankTransPerc(100);
        globals.SetDefCharAttribs(0x0B); // bold, italic, strike-out
        projection.SetProjecting(true);
        projection.SetShowBlankPic(true);
        // Inside the painter's 0..9 range, so it stays 3.
        projection.SetHighlightPos(3);
    }

    // A record as a controller would send it, with values a receiver takes as they are.
    static tNetStateRec Received()
    {
        tNetStateRec r;
        r.BkColor = 0x00010203;
        r.TxtColor = 0x00F0F0F0;
        r.BlankColor = 0x00000010;
        r.HiColor = 0x0000FF00;
        r.FontName = "DejaVu Serif";
        r.FontSize = 44;
        r.TitleSize = 20;
        r.LeftIndent = 4;
        r.AutoResize = false;
        r.HCenter = true;
        r.VCenter = true;
        r.Spacing100 = 150;
        r.HKey = 7;
        r.Border = {1, 2, 3, 4};
        r.KorusMode = true;
        r.TavAkkord = true;
        r.TavKotta = false;
        r.UseTransitions = true;
        r.InverzKotta = true;
        r.HideTitle = true;
        r.BgMode = 3;
        r.KottaPerc = 90;
        r.AkkordPerc = 110;
        r.BackTransPerc = 20;
        r.BlankTransPerc = 40;
        r.Bold = true;
        // Projecting, ShowBlankPic and HighlightPos go to the projection rather than tGlobals.
        r.Projecting = true;
        r.ShowBlankPic = false;
        r.HighlightPos = 2;
        return r;
    }
};

} // namespace

TEST_F(uNetStateRec, EncodesTheFieldsAtTheirOffsetsLittleEndianAndZeroesTheRest)
{
    FillSender();
    // The command code is encoded as well, at offset 318.
    const QByteArray bytes = FillStateRec(globals, projection, CmdProjectorOn).Encode();
    ASSERT_EQ(bytes.size(), 349);

    struct Field {
        int offset;
        int width;
        const char *hex;
        const char *what;
    };
    // Listed in offset order. The name area is the length byte at 52 and then 255 bytes of name,
    // through offset 307, so the flags start at 308. HCenter 2 and VCenter 1 show a three-way
    // property becoming a single flag byte.
    const Field fields[] = {
        {0, 4, "33 22 11 00", "background colour 0x00112233 (0x00BBGGRR)"},
        {4, 4, "ff ff ff 00", "text colour"},
        {8, 4, "80 00 00 00", "off colour"},
        {12, 4, "46 00 00 00", "font size 70"},
        {16, 4, "0c 00 00 00", "title size 12"},
        {20, 4, "02 00 00 00", "indent 2"},
        {24, 4, "6e 00 00 00", "spacing 110"},
        {28, 4, "fb ff ff ff", "tilt -5"},
        {32, 4, "03 00 00 00", "highlight position 3"},
        {36, 16, "0a 00 00 00 14 00 00 00 1e 00 00 00 28 00 00 00", "margins 10 20 30 40"},
        {52, 1, "0f", "font name length 15"},
        {53, 15, "4c 69 62 65 72 61 74 69 6f 6e 20 53 61 6e 73", "\"Liberation Sans\""},
        {308, 1, "01", "has a blank picture"},
        {309, 1, "01", "shrink to fit"},
        {310, 1, "01", "projecting"},
        {311, 1, "01", "show the blank picture"},
        {312, 1, "01", "centre horizontally (property on)"},
        {313, 1, "00", "centre vertically (property off)"},
        {314, 1, "01", "chorus mode"},
        {315, 1, "01", "chords on projector PCs"},
        {316, 1, "01", "notation on projector PCs and shown"},
        {317, 1, "01", "transitions"},
        {318, 4, "03 00 43 4c", "command CmdProjectorOn 0x4C430003"},
        {322, 1, "01", "title hidden"},
        {323, 1, "00", "inverse notation"},
        {324, 4, "02 00 00 00", "background mode 2"},
        {328, 4, "ff ff 00 00", "highlight colour"},
        {332, 4, "78 00 00 00", "notation 120%"},
        {336, 4, "50 00 00 00", "chords 80%"},
        {340, 4, "1e 00 00 00", "transparency 30% while projecting"},
        {344, 4, "64 00 00 00", "transparency 100% while blanked"},
        {348, 1, "01", "bold (bit 0 of 0x0B)"},
    };
    // Marks every byte a field covers, so every other byte can be checked to be zero.
    std::vector<bool> covered(349, false);
    for (const Field &f : fields) {
        EXPECT_EQ(Hex(bytes, f.offset, f.width), f.hex) << "offset " << f.offset << ": " << f.what;
        std::fill(covered.begin() + f.offset, covered.begin() + f.offset + f.width, true);
    }
    for (int i = 0; i < 349; ++i)
        if (!covered[size_t(i)]) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i << " is padding";
        }
    // Decoding the bytes gives back the record FillStateRec made, so the trip loses no field.
    EXPECT_EQ(tNetStateRec::Decode(bytes), FillStateRec(globals, projection, CmdProjectorOn));
}

TEST_F(uNetStateRec, FillsCentringAndModesByTheirRules)
{
    struct Case {
        uint8_t triState;
        bool korus, forcedKorus, tavKotta, showKotta;
        bool centre, chorus, notation;
    };
    // triState 0, 1 and 2 give centre 0, 0 and 1, so only an explicit on centres. Chorus is on
    // when either chorus mode or forced chorus is on. Notation is on only when TavKotta and
    // ShowKotta are both on.
    const Case cases[] = {
        {0, false, false, true, true, false, false, true},  // inherit gives 0
        {1, false, true, true, false, false, true, false},  // off gives 0; forced chorus counts; notation not shown
        {2, true, false, false, true, true, true, false},   // on gives 1; TavKotta off
    };
    for (const Case &c : cases) {
        projection.CurrentProps().HCenter = projection.CurrentProps().VCenter = c.triState;
        globals.SetKorusMode(c.korus);
        globals.SetForcedKorus(c.forcedKorus);
        globals.SetTavKotta(c.tavKotta);
        globals.SetShowKotta(c.showKotta);
        const tNetStateRec r = FillStateRec(globals, projection, 0);
        EXPECT_EQ(r.HCenter, c.centre) << int(c.triState);
        EXPECT_EQ(r.VCenter, c.centre) << int(c.triState);
        EXPECT_EQ(r.KorusMode, c.chorus) << int(c.triState);
        EXPECT_EQ(r.TavKotta, c.notation) << int(c.triState);
    }
}

TEST_F(uNetStateRec, FillsThePendingPropertiesWhileTheProjectionIsLocked)
{
    projection.CurrentProps().FontSize = 40;
    // While the projection is locked, CurrentProps edits the pending properties, and the record
    // takes those (90), not 40.
    projection.SetLocked(true);
    projection.CurrentProps().FontSize = 90;
    EXPECT_EQ(FillStateRec(globals, projection, 0).FontSize, 90);
}

TEST_F(uNetStateRec, FontNamesAreCutAtWholeCharactersAndIncompleteTailsDropped)
{
    const std::string exact(255, 'a');
    std::string twoByte;
    for (int i = 0; i < 150; ++i)
        twoByte += "ő"; // 300 bytes
    struct Case {
        std::string sent, arrives;
    };
    const Case cases[] = {
        {exact, exact},
        {exact + "b", exact},
        {twoByte, twoByte.substr(0, 254)}, // byte 255 would split a character
        {"", ""},
    };
    for (const Case &c : cases) {
        tNetStateRec r;
        r.FontName = c.sent;
        const QByteArray bytes = r.Encode();
        ASSERT_EQ(bytes.size(), 349);
        // The length byte counts the bytes that arrive, not those given.
        EXPECT_EQ(static_cast<unsigned char>(bytes[52]), c.arrives.size());
        EXPECT_EQ(tNetStateRec::Decode(bytes)->FontName, c.arrives) << c.sent.size();
    }

    // A peer that cut inside a character: the broken character is dropped, whole ones are kept.
    QByteArray bytes = tNetStateRec().Encode();
    const std::string broken = "Aő" + std::string("\xE2\x82"); // "€" without its last byte
    // Writes a 5-byte name by hand, as a peer could, without going through Encode's cutting.
    bytes[52] = char(broken.size());
    std::copy(broken.begin(), broken.end(), bytes.begin() + 53);
    EXPECT_EQ(tNetStateRec::Decode(bytes)->FontName, "Aő");
}

// A name sent on from hop to hop (decoded, then encoded again): the whole incomplete tail goes at the first hop,
// and every hop after it gives the same name.
TEST_F(uNetStateRec, AFontNameIsStableFromHopToHop)
{
    const struct {
        const char *what;
        std::string name;
        std::string arrives;
    } cases[] = {
        {"three lone lead bytes", "Arial\xE2\xE2\xE2", "Arial"},
        {"lead bytes of every length", "Arial\xC5\xE2\xF0", "Arial"},
        {"a cut character behind lone lead bytes", "Sans\xE2\xE2\x82", "Sans"},
        {"four-byte lead bytes", "Serif\xF0\xF0\xF0\xF0", "Serif"},
        {"a whole character stays", "Aő\xE2\x82\xAC", "Aő\xE2\x82\xAC"},
        {"a stray continuation byte is no tail", "A\x82", "A\x82"},
        {"nothing but lead bytes", "\xE2\xC5", ""},
    };
    // Each name is written raw. Decode drops a trailing incomplete sequence, lone lead bytes of
    // any length included, but keeps a lone continuation byte; three more rounds of encoding and
    // decoding must leave the result unchanged.
    for (const auto &c : cases) {
        QByteArray bytes = tNetStateRec().Encode();
        bytes[52] = char(c.name.size());
        std::copy(c.name.begin(), c.name.end(), bytes.begin() + 53);
        std::string name = tNetStateRec::Decode(bytes)->FontName;
        EXPECT_EQ(name, c.arrives) << c.what;
        for (int hop = 0; hop < 3; ++hop) {
            tNetStateRec r;
            r.FontName = name;
            name = tNetStateRec::Decode(r.Encode())->FontName;
            EXPECT_EQ(name, c.arrives) << c.what << ", hop " << hop + 2;
        }
    }
}

TEST_F(uNetStateRec, DecodesOnlyWholeRecordsAndIgnoresExtraBytes)
{
    const QByteArray whole = Received().Encode();
    // 348 bytes is one short of a record and empty input has none, so neither decodes; 51 extra
    // bytes after a whole record are ignored.
    EXPECT_FALSE(tNetStateRec::Decode(whole.left(348)));
    EXPECT_FALSE(tNetStateRec::Decode(QByteArray()));
    EXPECT_EQ(tNetStateRec::Decode(whole + QByteArray(51, '\x7F')), Received());
}

TEST_F(uNetStateRec, ApplyingTakesOverEveryFieldInOneNotification)
{
    // Starting values the record must change: schola mode off, character attributes 0x0E, not
    // projecting, blank picture shown.
    globals.SetScholaMode(false);
    globals.SetDefCharAttribs(0x0E);
    projection.SetProjecting(false);
    projection.SetShowBlankPic(true);
    notifications = 0;

    bool commandRun = false;
    // Command 0 runs nothing, and the call returns true because the rest of the record was
    // applied.
    EXPECT_TRUE(ApplyReceivedState(Received(), globals, &projection, [&](const tRemoteCommand &) { commandRun = true; }));

    EXPECT_FALSE(commandRun);
    // Every field lands in one notification, not one per field.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(globals.GetBkColor(), 0x00010203);
    EXPECT_EQ(globals.GetTxtColor(), 0x00F0F0F0);
    EXPECT_EQ(globals.GetBlankColor(), 0x00000010);
    EXPECT_EQ(globals.GetHiColor(), 0x0000FF00);
    EXPECT_EQ(globals.GetFontName(), "DejaVu Serif");
    EXPECT_EQ(globals.GetFontSize(), 44);
    EXPECT_EQ(globals.GetTitleSize(), 20);
    EXPECT_EQ(globals.GetLeftIndent(), 4);
    EXPECT_FALSE(globals.GetAutoResize());
    EXPECT_TRUE(globals.GetHCenter());
    EXPECT_TRUE(globals.GetVCenter());
    EXPECT_EQ(globals.GetSpacing100(), 150);
    EXPECT_EQ(globals.GetHKey(), 7);
    EXPECT_EQ(globals.GetBorder(), (tRect{1, 2, 3, 4}));
    EXPECT_TRUE(globals.GetScholaMode()) << "the sender's chorus mode becomes schola mode";
    EXPECT_TRUE(globals.GetUseAkkord()) << "TavAkkord becomes UseAkkord";
    EXPECT_FALSE(globals.GetShowKotta());
    EXPECT_TRUE(globals.GetUseTransitions());
    EXPECT_TRUE(globals.GetInverzKotta());
    EXPECT_TRUE(globals.GetHideTitle());
    EXPECT_EQ(globals.GetBgMode(), 3);
    EXPECT_EQ(globals.GetKottaPerc(), 90);
    EXPECT_EQ(globals.GetAkkordPerc(), 110);
    EXPECT_EQ(globals.GetBackTransPerc(), 20);
    EXPECT_EQ(globals.GetBlankTransPerc(), 40);
    // Only bit 0 comes over: Bold true turns 0x0E into 1, and Bold false below gives 0.
    EXPECT_EQ(globals.GetDefCharAttribs(), 1);
    EXPECT_TRUE(projection.Projecting());
    EXPECT_FALSE(projection.ShowBlankPic());
    EXPECT_EQ(projection.GetHighlightPos(), 2);

    // The same record again changes nothing and notifies nobody; chorus off turns schola mode off.
    notifications = 0;
    // The same record again leaves every value as it is, so no notification fires.
    ApplyReceivedState(Received(), globals, &projection, {});
    EXPECT_EQ(notifications, 0);
    tNetStateRec quiet = Received();
    quiet.KorusMode = false;
    quiet.Bold = false;
    // A null projection still lets the tGlobals fields be applied.
    ApplyReceivedState(quiet, globals, nullptr, {});
    EXPECT_FALSE(globals.GetScholaMode());
    EXPECT_EQ(globals.GetDefCharAttribs(), 0);
}

TEST_F(uNetStateRec, AReceiverWithItsOwnMarginsKeepsThem)
{
    // With UseBorderRect on, the receiver keeps its own margins and takes every other field.
    globals.SetUseBorderRect(true);
    globals.SetBorder({50, 60, 70, 80});
    ApplyReceivedState(Received(), globals, nullptr, {});
    EXPECT_EQ(globals.GetBorder(), (tRect{50, 60, 70, 80}));
    EXPECT_EQ(globals.GetFontSize(), 44) << "every other field is taken over";
}

TEST_F(uNetStateRec, ValuesOutsideTheSettingsRangesAreBroughtIntoThemOnApply)
{
    struct Case {
        const char *field;
        std::function<void(tNetStateRec &, int32_t)> set;
        std::function<int32_t()> get;
        int32_t sent, applied;
    };
    // Each case sets one field, sends the record through Encode and Decode, applies it and reads
    // the setting back. The ranges seen are font size 12..128, title size at least 12, indent
    // 0..10, spacing 100..200, margins 0..9999, notation at least 10, chords at most 200 and
    // transparencies 0..100.
    const auto g = &globals;
    const Case cases[] = {
        {"FontSize", [](tNetStateRec &r, int32_t v) { r.FontSize = v; }, [g] { return g->GetFontSize(); }, 0, 12},
        {"FontSize", [](tNetStateRec &r, int32_t v) { r.FontSize = v; }, [g] { return g->GetFontSize(); }, 100000, 128},
        {"TitleSize", [](tNetStateRec &r, int32_t v) { r.TitleSize = v; }, [g] { return g->GetTitleSize(); }, -3, 12},
        {"LeftIndent", [](tNetStateRec &r, int32_t v) { r.LeftIndent = v; }, [g] { return g->GetLeftIndent(); }, 11, 10},
        {"LeftIndent", [](tNetStateRec &r, int32_t v) { r.LeftIndent = v; }, [g] { return g->GetLeftIndent(); }, -1, 0},
        {"Spacing100", [](tNetStateRec &r, int32_t v) { r.Spacing100 = v; }, [g] { return g->GetSpacing100(); }, 0, 100},
        {"Spacing100", [](tNetStateRec &r, int32_t v) { r.Spacing100 = v; }, [g] { return g->GetSpacing100(); }, 900, 200},
        {"Border.Right", [](tNetStateRec &r, int32_t v) { r.Border.Right = v; }, [g] { return g->GetBorder().Right; }, -20, 0},
        {"Border.Top", [](tNetStateRec &r, int32_t v) { r.Border.Top = v; }, [g] { return g->GetBorder().Top; }, 1 << 30, 9999},
        {"KottaPerc", [](tNetStateRec &r, int32_t v) { r.KottaPerc = v; }, [g] { return g->GetKottaPerc(); }, 0, 10},
        {"AkkordPerc", [](tNetStateRec &r, int32_t v) { r.AkkordPerc = v; }, [g] { return g->GetAkkordPerc(); }, 5000, 200},
        {"BackTransPerc", [](tNetStateRec &r, int32_t v) { r.BackTransPerc = v; }, [g] { return g->GetBackTransPerc(); }, 250, 100},
        {"BlankTransPerc", [](tNetStateRec &r, int32_t v) { r.BlankTransPerc = v; }, [g] { return g->GetBlankTransPerc(); }, -7, 0},
        {"BgMode", [](tNetStateRec &r, int32_t v) { r.BgMode = v; }, [g] { return g->GetBgMode(); }, 5, 1},
        {"BgMode", [](tNetStateRec &r, int32_t v) { r.BgMode = v; }, [g] { return g->GetBgMode(); }, -1, 1},
        {"BgMode", [](tNetStateRec &r, int32_t v) { r.BgMode = v; }, [g] { return g->GetBgMode(); }, 4, 4},
    };
    for (const Case &c : cases) {
        // Set before each case, so the BgMode cases have a known earlier value: 5 and -1 come out
        // as this 1, while 4 is taken.
        globals.SetBgMode(1);
        tNetStateRec r = Received();
        c.set(r, c.sent);
        // The wire keeps the value as sent; only applying brings it into range.
        const auto decoded = tNetStateRec::Decode(r.Encode());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, r) << c.field;
        ApplyReceivedState(*decoded, globals, nullptr, {});
        EXPECT_EQ(c.get(), c.applied) << c.field << " sent as " << c.sent;
    }
}

TEST_F(uNetStateRec, CommandsAreHandedOnAndDecideWhetherTheRestIsApplied)
{
    struct Case {
        uint32_t code;
        tRemoteAction action;
        bool keepOn;
        bool handedOn;
        bool applied;
    };
    // Code 0 means no command, and the rest is applied. ProjectorOn is handed on and the rest
    // applied. ProjectorOff, CloseProgram and ShutdownPc, with or without CmdKeepProjectorOn, are
    // handed on and stop the rest. The keep flag alone, or any unknown code, is neither handed on
    // nor applied.
    const Case cases[] = {
        {0, tRemoteAction::None, false, false, true},
        {CmdProjectorOn, tRemoteAction::ProjectorOn, false, true, true},
        {CmdProjectorOff, tRemoteAction::ProjectorOff, false, true, false},
        {CmdCloseProgram, tRemoteAction::CloseProgram, false, true, false},
        {CmdShutdownPc, tRemoteAction::ShutdownPc, false, true, false},
        {CmdCloseProgram + CmdKeepProjectorOn, tRemoteAction::CloseProgram, true, true, false},
        {CmdShutdownPc + CmdKeepProjectorOn, tRemoteAction::ShutdownPc, true, true, false},
        {CmdKeepProjectorOn, tRemoteAction::Unknown, false, false, false},
        {0x12345678, tRemoteAction::Unknown, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeRemoteCommand(c.code), (tRemoteCommand{c.action, c.keepOn})) << std::hex << c.code;
        // Font size 30 before the apply and 44 in Received, so the result shows whether the fields
        // were applied.
        globals.SetFontSize(30);
        notifications = 0;
        std::vector<tRemoteCommand> handed;
        tNetStateRec r = Received();
        r.Command = c.code;
        // The record goes through Encode and Decode, so the command travels as its encoded bytes.
        const bool applied = ApplyReceivedState(*tNetStateRec::Decode(r.Encode()), globals, &projection,
                                                [&](const tRemoteCommand &command) {
                                                    EXPECT_EQ(globals.GetFontSize(), 30) << "the command runs first";
                                                    handed.push_back(command);
                                                });
        EXPECT_EQ(handed.size(), c.handedOn ? 1u : 0u) << std::hex << c.code;
        if (c.handedOn) {
            EXPECT_EQ(handed[0], (tRemoteCommand{c.action, c.keepOn}));
        }
        EXPECT_EQ(applied, c.applied) << std::hex << c.code;
        EXPECT_EQ(globals.GetFontSize(), c.applied ? 44 : 30) << std::hex << c.code;
        EXPECT_EQ(notifications, c.applied ? 1 : 0) << std::hex << c.code;
    }
}
