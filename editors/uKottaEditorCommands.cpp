// The notation editor's toolbar commands, their buttons and shortcuts, and the keys of the drawing.
#include "editors/uKottaEditorLogic.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using K = tKottaCmdKind;

// Builds one toolbar button. A key from '0' to '9' sets the seventh field, which KottaShortcut
// reads as Numpad, so the keypad digit with the same modifiers triggers the button too:
// Ctrl+Numpad8 finds the rest button of key '8'.
tKottaButton Btn(const char *name, const char *hint, tKottaCmd cmd, uint16_t key, bool shift, bool ctrl,
                 const char *picture, const char *caption = "")
{
    const bool digit = key >= '0' && key <= '9';
    return {name, hint, cmd, key, shift, ctrl, digit, picture, caption};
}

// Triplet and quintuplet take the digits of the main row only.
tKottaButton MainRowOnly(tKottaButton b)
{
    b.Numpad = false;
    return b;
}

// Lists each button once, in the order KottaShortcut searches them. The lookup takes the first
// entry whose key and both modifier flags match, so a combination repeated further down would
// never fire. Many keys are shared and told apart only by Shift and Ctrl: 'G' alone, with Shift
// and with Ctrl are three different buttons. The two pitch buttons have key 0, which KottaShortcut
// never matches; KeyDown runs the same commands for the plain Up and Down arrows.
std::vector<tKottaButton> MakeButtons()
{
    return {
        Btn("Hang0Btn", "Longa (L)", {K::NoteValue, 'l'}, 'L', false, false, "-1rl2c"),
        Btn("HangBr1Btn", "Brevis (R)", {K::NoteValue, 'b'}, 'R', false, false, "-1rb2c"),
        Btn("HangBr2Btn", "Semi-brevis (S)", {K::NoteValue, 's'}, 'S', false, false, "-1rs2c"),
        Btn("Hang1Btn", "Egész (1)", {K::NoteValue, '1'}, '1', false, false, "-1r12c"),
        Btn("Hang2Btn", "Fél (2)", {K::NoteValue, '2'}, '2', false, false, "-1r22c"),
        Btn("Hang4Btn", "Negyed (4)", {K::NoteValue, '4'}, '4', false, false, "-1r42c"),
        Btn("Hang8Btn", "Nyolcad (8)", {K::NoteValue, '8'}, '8', false, false, "-1r82c"),
        Btn("Hang16Btn", "Tizenhatod (6)", {K::NoteValue, '6'}, '6', false, false, "-1r62c"),
        Btn("HangPontBtn", "Hang nyújtás (P)", {K::DottedNote}, 'P', false, false, "-1R42c"),
        Btn("Szunet1Btn", "Egész (Ctrl+1)", {K::Rest, '1'}, '1', false, true, "s1"),
        Btn("Szunet2Btn", "Fél (Ctrl+2)", {K::Rest, '2'}, '2', false, true, "s2"),
        Btn("Szunet4Btn", "Negyed (Ctrl+4)", {K::Rest, '4'}, '4', false, true, "s4"),
        Btn("Szunet8Btn", "Nyolcad (Ctrl+8)", {K::Rest, '8'}, '8', false, true, "s8"),
        Btn("Szunet16Btn", "Tizenhatod (Ctrl+6)", {K::Rest, '6'}, '6', false, true, "s6"),
        Btn("SzunetPontBtn", "Szünet nyújtás (Ctrl+P)", {K::DottedRest}, 'P', false, true, "S4"),
        Btn("BeBtn", "Bé (B)", {K::Accidental, 'b'}, 'B', false, false, "-1mb2c"),
        Btn("FeloldoBtn", "Feloldó (F)", {K::Accidental, '0'}, 'F', false, false, "-1m02c"),
        Btn("KeresztBtn", "Kereszt (K)", {K::Accidental, 'k'}, 'K', false, false, "-1mk2c"),
        Btn("BebeBtn", "Bebé (Ctrl+B)", {K::Accidental, 'B'}, 'B', false, true, "-1mB2c"),
        Btn("KKeresztBtn", "Kettős kereszt (Ctrl+K)", {K::Accidental, 'K'}, 'K', false, true, "-1mK2c"),
        Btn("TenutoBtn", "Tenuto (T)", {K::Articulation, '-'}, 'T', false, false, "-1a-2C"),
        Btn("StaccatoBtn", "Staccato (O)", {K::Articulation, '.'}, 'O', false, false, "-1a.2C"),
        Btn("Marcato1Btn", "Marcato (Ctrl+M)", {K::Articulation, '>'}, 'M', false, true, "-1a>2C"),
        Btn("Marcato2Btn", "Martellato (Shift+Ctrl+M)", {K::Articulation, '^'}, 'M', true, true, "-1a^2C"),
        Btn("KoronaBtn", "Korona (Ctrl+O)", {K::Articulation, 'K'}, 'O', false, true, "-1aK2C"),
        Btn("Trilla1Btn", "Trilla (Ctrl+T)", {K::Articulation, 't'}, 'T', false, true, "-1at2C"),
        Btn("Trilla2Btn", "Kettős trilla (Shift+Ctrl+T)", {K::Articulation, 'T'}, 'T', true, true, "-1aT2C"),
        Btn("Mordent1Btn", "Mordent (Ctrl+D)", {K::Articulation, 'm'}, 'D', false, true, "-1am2C"),
        Btn("Mordent2Btn", "Kettős mordent (Shift+Ctrl+D)", {K::Articulation, 'M'}, 'D', true, true, "-1aM2C"),
        Btn("UV1Btn", "Szimpla (U)", {K::Insert, 0, "|1"}, 'U', false, false, "|1"),
        Btn("UV2Btn", "Dupla (Shift+U)", {K::Insert, 0, "||"}, 'U', true, false, "||"),
        Btn("Cez1Btn", "Rövid cezúra (C)", {K::Insert, 0, "|'"}, 'C', false, false, "|'"),
        Btn("Cez2Btn", "Hosszú cezúra (Shift+C)", {K::Insert, 0, "|!"}, 'C', true, false, "|!"),
        Btn("UVZarBtn", "Vég (Ctrl+U)", {K::Insert, 0, "|."}, 'U', false, true, "|."),
        Btn("Ism1Btn", "Kezdő ismétlőjel (I)", {K::Insert, 0, "|>"}, 'I', false, false, "|>"),
        Btn("Ism2Btn", "Záró ismétlőjel (Shift+I)", {K::Insert, 0, "|<"}, 'I', true, false, "|<"),
        Btn("Ism3Btn", "Záró+kezdő ismétlőjel (Ctrl+I)", {K::Insert, 0, "|:"}, 'I', false, true, "|:"),
        Btn("GKulcsBtn", "Violin-kulcs (V)", {K::Insert, 0, "kG"}, 'V', false, false, "kG"),
        Btn("FKulcsBtn", "Basszus-kulcs (A)", {K::Insert, 0, "kF"}, 'A', false, false, "kF"),
        Btn("U44Btn", "4/4 (Shift+4)", {K::Insert, 0, "u4"}, '4', true, false, "u4"),
        Btn("U24Btn", "2/4 (Shift+2)", {K::Insert, 0, "u2"}, '2', true, false, "u2"),
        Btn("U34Btn", "3/4 (Shift+3)", {K::Insert, 0, "u3"}, '3', true, false, "u3"),
        Btn("U38Btn", "3/8 (Shift+8)", {K::Insert, 0, "U6"}, '8', true, false, "U6"),
        Btn("U68Btn", "6/8 (Shift+6)", {K::Insert, 0, "U8"}, '6', true, false, "U8"),
        Btn("U22Btn", "2/2 (Ctrl+Shift+2)", {K::Insert, 0, "U2"}, '2', true, true, "U2"),
        Btn("U32Btn", "3/2 (Ctrl+Shift+3)", {K::Insert, 0, "U3"}, '3', true, true, "U3"),
        Btn("U54Btn", "5/4 (Ctrl+Shift+5)", {K::Insert, 0, "u5"}, '5', true, true, "u5"),
        Btn("U64Btn", "6/4 (Ctrl+Shift+6)", {K::Insert, 0, "u6"}, '6', true, true, "u6"),
        Btn("GerendaBtn", "Gerenda (G)", {K::Beam}, 'G', false, false, "-1[?r82c2d]?"),
        Btn("TomorBtn", "Tömörített (Shift+G)", {K::Compressed}, 'G', true, false, "-1[0Rt2c2d"),
        Btn("SzaratlanBtn", "Száratlan neumák (Ctrl+G)", {K::Stemless}, 'G', false, true, "-1[02c2e"),
        Btn("SzaarfelBtn", "Szárral felfelé (Ctrl+felnyíl)", {K::StemUp}, VK::Up, false, true, "-12c"),
        Btn("SzaarLeBtn", "Szárral lefelé (Ctrl+lenyíl)", {K::StemDown}, VK::Down, false, true, "-12C"),
        Btn("IvFBtn", "Felső kötőív (Ctrl+F)", {K::SlurAbove}, 'F', false, true, "-1(f2c2d)f"),
        Btn("IvABtn", "Alsó kötőív (Ctrl+A)", {K::SlurBelow}, 'A', false, true, "-1(a2C2D)a"),
        MainRowOnly(Btn("TriolaBtn", "Triola (3)", {K::Triplet}, '3', false, false, "", "3")),
        MainRowOnly(Btn("PentolaBtn", "Pentola (5)", {K::Quintuplet}, '5', false, false, "", "5")),
        Btn("HangFelBtn", "Hang feljebb (fel-nyíl)", {K::PitchUp}, 0, false, false, "", "\u25B2"),
        Btn("HangLeBtn", "Hang lejjebb (le-nyíl)", {K::PitchDown}, 0, false, false, "", "\u25BC"),
        Btn("UndoBtn", "Vissza (Ctrl+Z)", {K::Undo}, 'Z', false, true, "", "Vissza"),
        Btn("RedoBtn", "Mégis (Ctrl+R)", {K::Redo}, 'R', false, true, "", "Mégis"),
        Btn("CutBtn", "Kivág (Ctrl+X)", {K::Cut}, 'X', false, true, "", "Kivág"),
        Btn("CopyBtn", "Másol (Ctrl+C)", {K::Copy}, 'C', false, true, "", "Másol"),
        Btn("PasteBtn", "Beilleszt (Ctrl+V)", {K::Paste}, 'V', false, true, "", "Beilleszt"),
    };
}

// A rest is a notation item whose text begins with 's', or with 'S', the form the dotted rest
// command switches it to.
bool IsRest(const tKottaEdRec &r) { return r.IsNotation && (r.ItemText[0] == 's' || r.ItemText[0] == 'S'); }
// Only the values of keys '8' and '6' count as short; only these take a beam, both in the Beam
// command and in InsertNote.
bool IsShort(const tKottaEdRec &r) { return r.NoteValue == '8' || r.NoteValue == '6'; }

// Nineteen two-character pitch tokens, each a digit and a lowercase letter, in the order that
// PitchUp moves through them; Stepped moves along this list by index, so one step is one token.
constexpr const char *kScale = "1g1a1h1c1d1e1f2g2a2h2c2d2e2f3g3a3h3c3d";
constexpr int kScaleSteps = 19;

// A note token one step up or down the scale, keeping its case; a token off the scale stays as it is.
std::string Stepped(const std::string &token, int step)
{
    // The case of the second character is read first and put back on the result, so the stem
    // direction that StemUp and StemDown store there survives the step. Trace: "2C" with step 1 is
    // looked up as "2c" at index 10, index 11 gives "2d", and "2D" is returned; "3d" is index 18,
    // the last, so a further step up clamps and returns it unchanged. The token needs at least two
    // characters.
    const bool upper = std::isupper(static_cast<unsigned char>(token[1]));
    const std::string lower{token[0], char(std::tolower(static_cast<unsigned char>(token[1])))};
    for (int i = 0; i < kScaleSteps; ++i)
        if (lower.compare(0, 2, kScale + 2 * i, 2) == 0) {
            const int j = std::clamp(i + step, 0, kScaleSteps - 1);
            std::string result(kScale + 2 * j, 2);
            if (upper)
                result[1] = char(std::toupper(static_cast<unsigned char>(result[1])));
            return result;
        }
    return token;
}

} // namespace

const std::vector<tKottaButton> &KottaButtons()
{
    // Built on the first call and kept for the rest of the program, so the pointers KottaShortcut
    // hands out stay valid.
    static const std::vector<tKottaButton> buttons = MakeButtons();
    return buttons;
}

// Any press with Alt, or with key 0, matches nothing. Shift and Ctrl must both equal the button's
// flags, so Shift+Ctrl+T finds Trilla2Btn and never Trilla1Btn.
const tKottaButton *KottaShortcut(const tKeyPress &press)
{
    if (press.Shift.Alt || press.Key == 0)
        return nullptr;
    for (const tKottaButton &b : KottaButtons()) {
        // The keypad case only applies when Numpad is set, which Btn sets only for digit keys, so
        // b.Key - '0' lies in 0..9: '4' matches Numpad0 + 4.
        const bool key = press.Key == b.Key || (b.Numpad && press.Key == VK::Numpad0 + (b.Key - '0'));
        if (key && press.Shift.Shift == b.Shift && press.Shift.Ctrl == b.Ctrl)
            return &b;
    }
    return nullptr;
}

// Labels run from seven flats down to one, then an entry with empty data, then one to seven
// sharps; the data tokens go "e7" to "e1" and "E1" to "E7". Built once on first call.
const std::vector<tKottaListEntry> &ElojegyEntries()
{
    static const std::vector<tKottaListEntry> entries = {
        {"Cesz-dúr/asz-moll (7b)", "e7"}, {"Gesz-dúr/esz-moll (6b)", "e6"}, {"Desz-dúr/b-moll (5b)", "e5"},
        {"Asz-dúr/f-moll (4b)", "e4"},    {"Esz-dúr/c-moll (3b)", "e3"},    {"B-dúr/g-moll (2b)", "e2"},
        {"F-dúr/d-moll (1b)", "e1"},      {"- - - -", ""},                  {"G-dúr/e-moll (1#)", "E1"},
        {"D-dúr/h-moll (2#)", "E2"},      {"A-dúr/fisz-moll (3#)", "E3"},   {"E-dúr/cisz-moll (4#)", "E4"},
        {"H-dúr/gisz-moll (5#)", "E5"},   {"Fisz-dúr/disz-moll (6#)", "E6"}, {"Cisz-dúr/aisz-moll (7#)", "E7"},
    };
    return entries;
}

const std::vector<tKottaListEntry> &KeyCBEntries()
{
    // Clef entries with data tokens "k1" to "k5" and "ka" to "ki", built once on first call like
    // the key signatures.
    static const std::vector<tKottaListEntry> entries = {
        {"Szoprán-kulcs", "k1"},
        {"Mezzo-kulcs", "k2"},
        {"Alt-kulcs", "k3"},
        {"Tenor-kulcs", "k4"},
        {"Bariton-kulcs", "k5"},
        {"Do-kulcs 1.vonalon", "ka"},
        {"Do-kulcs 1-2.vonalközben", "kb"},
        {"Do-kulcs 2.vonalon", "kc"},
        {"Do-kulcs 2-3.vonalközben", "kd"},
        {"Do-kulcs 3.vonalon", "ke"},
        {"Do-kulcs 3-4.vonalközben", "kf"},
        {"Do-kulcs 4.vonalon", "kg"},
        {"Do-kulcs 4-5.vonalközben", "kh"},
        {"Do-kulcs 5.vonalon", "ki"},
    };
    return entries;
}

bool tKottaEditor::KeyDown(const tKeyPress &press)
{
    // Left and right move the caret with any modifiers, passing Shift as the flag that Delete and
    // Back also use to take one item into the selection. Every other key here acts only without
    // Shift, Ctrl and Alt; a false return leaves the press unhandled by this method, so Ctrl+Up
    // and Ctrl+Down are not handled here.
    const bool plain = !press.Shift.Shift && !press.Shift.Ctrl && !press.Shift.Alt;
    switch (press.Key) {
    case VK::Right: MoveCaretRight(press.Shift.Shift); return true;
    case VK::Left: MoveCaretLeft(press.Shift.Shift); return true;
    default: break;
    }
    if (!plain)
        return false;
    switch (press.Key) {
    case VK::Tab: SwitchRows(); return true;
    case VK::Delete:
        // With no selection, Delete first takes the one item right of the caret into the
        // selection, so exactly one item goes; with a selection only the selection goes.
        if (m_st.SelStart == m_st.SelEnd)
            MoveCaretRight(true);
        DeleteSelection();
        // On the notation row the caret then walks forward past text items to the next notation
        // item, or to Count() at the end.
        if (!m_st.TextRowActive) {
            int next = m_st.CaretIndex;
            while (next < Count() && !m_st.Items[next].IsNotation)
                ++next;
            SetCaret(next, false);
        }
        return true;
    case VK::Back:
        // Back mirrors Delete to the left, but leaves the caret wherever DeleteSelection put it.
        if (m_st.SelStart == m_st.SelEnd)
            MoveCaretLeft(true);
        DeleteSelection();
        return true;
    // Plain arrows run the same commands as the two pitch buttons.
    case VK::Up: Run({K::PitchUp}); return true;
    case VK::Down: Run({K::PitchDown}); return true;
    default: return false;
    }
}

// The items a command acts on: the selection, or one item by the command's rule (see Run).
std::vector<int> tKottaEditor::Targets(char rule) const
{
    // With a selection every index in [SelStart, SelEnd) is returned, whatever kind of item it
    // holds; callers filter by kind. Without one, a single neighbour of the caret is chosen by
    // rule and by MovedRight.
    if (m_st.SelStart != m_st.SelEnd) {
        std::vector<int> all;
        for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
            all.push_back(i);
        return all;
    }
    const int c = m_st.CaretIndex;
    auto notation = [this](int i) { return i >= 0 && i < Count() && m_st.Items[i].IsNotation; };
    int chosen = -1;
    switch (rule) {
    // Rule 'A' prefers the item at the caret and takes the one before only after a move to the
    // right that left a notation item behind. Example: caret 4 with MovedRight and item 3 notation
    // gives 3; without MovedRight it gives 4, whatever item 4 is.
    case 'A': chosen = m_st.MovedRight && notation(c - 1) ? c - 1 : c; break;
    // Rule 'B' prefers the side the caret came from and falls back to the other side when that
    // item is not notation.
    case 'B':
        if (m_st.MovedRight)
            chosen = notation(c - 1) ? c - 1 : c;
        else
            chosen = notation(c) ? c : c - 1;
        break;
    // Every other rule, such as the 'C' that ChangeNotes uses for marks, prefers the item before
    // the caret.
    default: chosen = notation(c - 1) ? c - 1 : c; break;
    }
    // A choice off either end, such as c - 1 = -1 at the start or c = Count() at the end, yields
    // no targets.
    if (chosen < 0 || chosen >= Count())
        return {};
    return {chosen};
}

template <typename F>
void tKottaEditor::Modify(F change)
{
    // Runs an edit as at most one undo step. Only if the items or one of the three modes differ
    // afterwards is the snapshot pushed and the layout and caret redone; an edit that changes
    // nothing, such as a toggle with no notes targeted, leaves the undo history alone. Other state
    // changed inside change, CurPitch for one, is not compared.
    tKottaUndoRec before = Snapshot();
    // The two modes are kept in locals because the test below reads only Items and BeamMode from
    // the snapshot.
    const bool compressed = m_st.CompressedMode, stemless = m_st.StemlessMode;
    change();
    const bool changed = m_st.Items != before.Items || m_st.BeamMode != before.BeamMode ||
                         m_st.CompressedMode != compressed || m_st.StemlessMode != stemless;
    if (!changed)
        return;
    PushStep(std::move(before));
    LayoutItems();
    RefreshCaret();
}

void tKottaEditor::Run(const tKottaCmd &cmd)
{
    // Inserts, mark changes, pitch and the edit commands run on either row; each kind that falls
    // through the switch (beam, compressed, stemless, stems, slurs, tuplets) acts only on the
    // notation row.
    const bool notationRow = !m_st.TextRowActive;
    switch (cmd.Kind) {
    case K::NoteValue: InsertNote(cmd.Arg); return;
    case K::Rest: {
        // A rest command retypes the rests in the selection when it holds any; otherwise it
        // inserts a new token 's' plus the value at the caret.
        bool rests = false;
        for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
            rests = rests || IsRest(m_st.Items[i]);
        if (!rests) {
            InsertAtCaret(std::string{'s', cmd.Arg});
            return;
        }
        // Retyping writes lowercase 's', so a dotted rest loses its dot: "S4" with Ctrl+8 becomes
        // "s8". Other selected items stay as they are.
        Modify([&] {
            for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
                if (IsRest(m_st.Items[i]))
                    m_st.Items[i].ItemText = {'s', cmd.Arg};
        });
        return;
    }
    case K::Insert: InsertAtCaret(cmd.Token); return;
    case K::DottedNote:
    case K::DottedRest:
    case K::Accidental:
    // These four run whatever row is active; Targets picks by caret and selection alone.
    case K::Articulation: ChangeNotes(cmd.Kind, cmd.Arg); return;
    case K::PitchUp: Pitch(1); return;
    case K::PitchDown: Pitch(-1); return;
    case K::Undo: Undo(); return;
    case K::Redo: Redo(); return;
    case K::Cut: CutSelection(); return;
    case K::Copy: CopySelection(); return;
    case K::Paste: PasteClipboard(); return;
    default: break;
    }
    if (notationRow)
        ChangeNotes(cmd.Kind, cmd.Arg);
}

void tKottaEditor::InsertNote(char value)
{
    // With notes in the selection their value is changed instead of inserting a note, and
    // ValueKind 'r' clears any dot; non-note items in the selection are skipped.
    bool notes = false;
    for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
        notes = notes || m_st.Items[i].IsNote;
    if (notes) {
        Modify([&] {
            for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
                if (m_st.Items[i].IsNote) {
                    m_st.Items[i].ValueKind = 'r';
                    m_st.Items[i].NoteValue = value;
                }
        });
        return;
    }
    // A new short note joins a beam when BeamMode is on: with CurPitch "2c" and value '8' the
    // token is "[?r82c". Other values never carry the beam prefix.
    const bool beamed = m_st.BeamMode && (value == '8' || value == '6');
    // Taken before InsertAtCaret runs, this is the insertion point and the lower bound of the
    // backward search below.
    const int start = std::min(m_st.SelStart, m_st.SelEnd);
    InsertAtCaret(std::string(beamed ? "[?" : "") + 'r' + value + m_st.CurPitch);
    if (value == '8' || value == '6') {
        // The note just inserted is the last note before the caret.
        for (int i = m_st.CaretIndex - 1; i >= start; --i)
            if (m_st.Items[i].IsNote) {
                // BeamMode is reset from the BeamMark the inserted note ended up with, so the mode
                // matches what the items show rather than what was asked for.
                m_st.BeamMode = m_st.Items[i].BeamMark != 0;
                break;
            }
    }
}

void tKottaEditor::ChangeNotes(tKottaCmdKind kind, char arg)
{
    // Dots, accidentals and articulations choose their single target with rule 'C', item before
    // the caret first; all other marks use rule 'A'. Targets are then split into notes and rests,
    // and a notation item that is neither is ignored. All changes run in one Modify, so each
    // command is one undo step, or none when nothing changed.
    const char rule = (kind == K::DottedNote || kind == K::DottedRest || kind == K::Accidental ||
                       kind == K::Articulation)
                          ? 'C'
                          : 'A';
    const std::vector<int> targets = Targets(rule);
    std::vector<int> notes, rests;
    for (int i : targets) {
        if (m_st.Items[i].IsNote)
            notes.push_back(i);
        if (IsRest(m_st.Items[i]))
            rests.push_back(i);
    }
    auto &items = m_st.Items;
    auto each = [&](auto f) {
        for (int i : notes)
            f(items[i]);
    };
    Modify([&] {
        switch (kind) {
        case K::DottedNote: {
            // Dotting toggles as a group: if any targeted note is dotted all lose the dot,
            // otherwise each note whose value is '1', '2', '4', '8' or '6' gets it, so values 'l',
            // 'b' and 's' are never dotted.
            const bool anyDotted = std::any_of(notes.begin(), notes.end(), [&](int i) { return items[i].ValueKind == 'R'; });
            each([&](tKottaEdRec &r) {
                if (anyDotted)
                    r.ValueKind = 'r';
                else if (std::strchr("12486", r.NoteValue))
                    r.ValueKind = 'R';
            });
            break;
        }
        case K::DottedRest: {
            // Rests toggle the same way through the case of their first character.
            const bool anyDotted = std::any_of(rests.begin(), rests.end(), [&](int i) { return items[i].ItemText[0] == 'S'; });
            for (int i : rests)
                items[i].ItemText[0] = anyDotted ? 's' : 'S';
            break;
        }
        case K::Accidental:
        case K::Articulation: {
            if (notes.empty())
                break;
            char tKottaEdRec::*field = kind == K::Accidental ? &tKottaEdRec::Accidental : &tKottaEdRec::Articulation;
            // The first note decides for all: if it already has arg the mark is cleared to ' ',
            // otherwise all get arg. Accidentals 'b' and 'k' with B pressed: the first is 'b', so
            // both become ' '.
            const char value = items[notes.front()].*field == arg ? ' ' : arg;
            each([&](tKottaEdRec &r) { r.*field = value; });
            break;
        }
        case K::Beam: {
            // Only short notes are beamed, and with none nothing changes. The first one decides:
            // unbeamed means the marks become 1, ..., 1, 2 and BeamMode turns on; beamed means
            // every mark goes to 0 and the mode off.
            std::vector<int> shorts;
            for (int i : notes)
                if (IsShort(items[i]))
                    shorts.push_back(i);
            if (shorts.empty())
                break;
            m_st.BeamMode = items[shorts.front()].BeamMark == 0;
            for (int i : shorts)
                items[i].BeamMark = m_st.BeamMode ? 1 : 0;
            if (m_st.BeamMode)
                items[shorts.back()].BeamMark = 2;
            // Repairing at the first target and just past the last fixes the beams of neighbouring
            // notes that this change cut off from their group.
            FixBeamsAt(items, targets.front());
            FixBeamsAt(items, targets.back() + 1);
            break;
        }
        case K::Compressed:
        case K::Stemless: {
            if (notes.empty())
                break;
            bool tKottaEdRec::*field = kind == K::Compressed ? &tKottaEdRec::Compressed : &tKottaEdRec::Stemless;
            // The first note's flag decides the new value for all notes, and the editor mode of
            // the same name is set to it; Modify compares both modes, so a mode change alone still
            // makes an undo step.
            const bool value = !(items[notes.front()].*field);
            each([&](tKottaEdRec &r) { r.*field = value; });
            (kind == K::Compressed ? m_st.CompressedMode : m_st.StemlessMode) = value;
            break;
        }
        case K::StemUp:
        case K::StemDown:
            each([&](tKottaEdRec &r) {
                // Stem direction lives in the case of the note text's second character, lowercase
                // for up and uppercase for down; Stepped keeps it when the pitch moves.
                const auto c = static_cast<unsigned char>(r.ItemText[1]);
                r.ItemText[1] = char(kind == K::StemUp ? std::tolower(c) : std::toupper(c));
            });
            break;
        case K::SlurAbove:
        // Slurs use mark 2 above and 1 below, closed as 4 and 3; tuplets use their size, closed as
        // 13 and 15.
        case K::SlurBelow: Group(notes, &tKottaEdRec::SlurMark, kind == K::SlurAbove ? 2 : 1, 2); break;
        case K::Triplet:
        case K::Quintuplet: Group(notes, &tKottaEdRec::TupletMark, kind == K::Triplet ? 3 : 5, 10); break;
        default: break;
        }
        // Group only rewrites the targeted notes, so slurs and tuplets of the neighbours are
        // repaired at both edges, as for beams.
        if (!notes.empty() && (kind == K::SlurAbove || kind == K::SlurBelow)) {
            FixSlursAt(items, targets.front());
            FixSlursAt(items, targets.back() + 1);
        }
        if (!notes.empty() && (kind == K::Triplet || kind == K::Quintuplet)) {
            FixTupletsAt(items, targets.front());
            FixTupletsAt(items, targets.back() + 1);
        }
    });
}

// A slur or tuplet over the notes: on when the first note has none; the last note closes it.
void tKottaEditor::Group(const std::vector<int> &notes, uint8_t tKottaEdRec::*mark, int kind, int closeAdd)
{
    // With one note the open and close land on the same note: a triplet on a single note gets 13
    // at once.
    if (notes.empty())
        return;
    auto &items = m_st.Items;
    // A group that the first note already belongs to is removed from every targeted note, whatever
    // kinds they carry. Triplet on three free notes: marks 3, 3, 13.
    const bool on = items[notes.front()].*mark == 0;
    for (int i : notes)
        items[i].*mark = uint8_t(on ? kind : 0);
    if (on)
        items[notes.back()].*mark = uint8_t(kind + closeAdd);
}

void tKottaEditor::Pitch(int step)
{
    // Nothing happens on the text row, and the current pitch only moves when a target is a note,
    // so notes inserted afterwards start from the shifted pitch.
    if (m_st.TextRowActive)
        return;
    const std::vector<int> targets = Targets('B');
    const bool anyNote = std::any_of(targets.begin(), targets.end(), [this](int i) { return m_st.Items[i].IsNote; });
    if (!anyNote)
        return;
    // Set outside Modify, which does not compare it; at the end of the scale, where Stepped clamps
    // and no note changes, no undo step is made.
    m_st.CurPitch = Stepped(m_st.CurPitch, step);
    Modify([&] {
        for (int i : targets)
            if (m_st.Items[i].IsNote)
                m_st.Items[i].ItemText = Stepped(m_st.Items[i].ItemText, step);
    });
}
