#pragma once
// The notation renderer: draws KottaTokens onto one staff, left to right and in pieces, from the notation glyphs
// scaled to the staff; given no canvas it only measures, with exactly the same arithmetic.

#include "display/uKottazoGlyphs.h"
#include "display/uKottazoTokens.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <string_view>
#include <vector>

class tCanvas;

// A collected note of a beam group.
struct tBeamNote {
    QRect head;
    int centreY = 0;
    bool stemDown = false;
    tNoteValue value = tNoteValue::Eighth;
    int tupletPoint = -1; // index into the open tuplet's points, -1 when none
};

// The drawing state that SaveState / RestoreState copy aside.
struct tKottazoData {
    tNoteValue value = tNoteValue::Quarter;
    bool dotted = false;
    bool compressed = false;
    char clef = 'G';
    tAccidental accidental = tAccidental::None;
    tArticulation articulation = tArticulation::None;
    tSlurSide slur = tSlurSide::None;        // the open slur
    tSlurSide pendingSlur = tSlurSide::None; // set by "(" for the next note
    bool beamOn = false;
    std::vector<tBeamNote> beam;
    bool stemless = false;
    int tuplet = 0; // 0, 3 or 5
    bool tupletBelow = false;
    std::vector<QPoint> tupletPoints;
    // Slur anchors: the open slur's first note, the last note drawn, and the extreme heights of the notes since
    // the slur began (or since the staff began, for a slur continued from an earlier line).
    QPoint slurFirst;
    bool hasLastNote = false;
    QPoint lastNote;
    int lowestY = 0;
    int highestY = 0;
    // Right edge and centre of the last head, for the joins of compressed notes.
    bool hasPrevious = false;
    int previousRight = 0;
    int previousY = 0;
};

class tKottazo {
public:
    tKottazo() = default;

    void SetHeight(int h);
    void Reset(int staffLength);
    // Draws one segment from x and moves x past it; with canvas == nullptr only x moves.
    void DrawTokens(tCanvas *canvas, std::string_view tokens, int &x);
    // Closes an open beam group, slur and tuplet, then draws the staff lines if they are still missing.
    void Finish(tCanvas *canvas);
    void SaveState() { m_saved = m_data; }
    void RestoreState() { m_data = m_saved; }

    // Recolours a black-on-white rendering along a ramp from forBlack to forWhite, by each pixel's grey level
    // (callers pass the target canvas's pen and brush colours).
    static QImage TintBitmap(const QImage &source, const QColor &forBlack, const QColor &forWhite);

    // Geometry: staff position k (-2 .. 8), line distance, spacing unit, line thickness, line count.
    int P(int k) const { return m_p[k + 2]; }
    int Space() const { return m_s; }
    int Unit() const { return m_u; }
    int Thickness() const { return m_t; }
    int LineCount() const { return m_lines; }
    int StaffStartX() const { return m_staffStartX; }
    const tKottazoData &Data() const { return m_data; }

private:
    void Apply(tCanvas *c, const tKottaToken &t, int &x);
    void DrawStaffLines(tCanvas *c);
    void DrawClef(tCanvas *c, char clef, int &x);
    void DrawKey(tCanvas *c, const tKottaToken &t, int &x);
    void DrawTime(tCanvas *c, tTimeSignature time, int &x);
    void DrawBar(tCanvas *c, tBarKind bar, int &x);
    void DrawRest(tCanvas *c, const tKottaToken &t, int &x);
    void DrawNote(tCanvas *c, const tKottaToken &t, int &x);
    void DrawStem(tCanvas *c, const QRect &head, int centreY, bool stemDown, tNoteValue value);
    void DrawLedgers(tCanvas *c, const QRect &head, int a, int b);
    void DrawArticulation(tCanvas *c, const QRect &head, int centreY, bool stemDown, bool onLine);
    void AnchorSlur(const QPoint &anchor);
    void CloseBeam(tCanvas *c);
    void CloseTuplet(tCanvas *c);
    void CloseSlur(tCanvas *c, tSlurSide side);

    void Glyph(tCanvas *c, tGlyph g, const QRect &target) const;
    void HLine(tCanvas *c, int x1, int x2, int y, int thickness) const;
    void VLine(tCanvas *c, int x, int y1, int y2, int thickness) const;
    void Dot(tCanvas *c, const QRect &target) const;

    int m_p[11] = {};
    int m_s = 0;
    int m_u = 0;
    int m_t = 1;
    int m_lines = 5;
    int m_staffLength = 0;
    int m_staffStartX = -1;
    bool m_linesDrawn = false;
    tKottazoData m_data;
    tKottazoData m_saved;
};
