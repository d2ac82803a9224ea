#pragma once
// The verse editor's text model over a measure that gives every visible unit 10 pixels, with the real
// (offscreen) clipboard; lines go in and come out in stored form so that tests read like verses.

#include "editors/uEditorLogic.h"
#include "editors/uRTF.h"
#include "store/uMarkup.h"

#include <QApplication>
#include <string>
#include <vector>

class tFakeEditorView : public tEditorView {
public:
    static constexpr int Unit = 10;
    // Walks the bytes before offset. A byte 9 starts a segment that runs to the next '\n'
    // (inclusive), or to the end if there is none, and counts as one Unit. Bytes 0–5, 12 and 14–16
    // count nothing, and neither do UTF-8 continuation bytes (128–191). Every other byte counts
    // one Unit. For example, "é" is two bytes, 0xC3 then 0xA9, and measures 10. An offset that
    // falls inside a segment still counts the whole segment.
    int TextWidth(const std::string &s, int offset) const override
    {
        int w = 0;
        for (int i = 0; i < offset && i < static_cast<int>(s.size());) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b == 9) { // a notation segment is one unit
                const size_t lf = s.find('\n', i);
                i = lf == std::string::npos ? static_cast<int>(s.size()) : static_cast<int>(lf) + 1;
                w += Unit;
                continue;
            }
            const bool code = b <= 5 || b == 12 || (b >= 14 && b <= 16);
            if (!code && !(b >= 128 && b < 192))
                w += Unit;
            ++i;
        }
        return w;
    }
    int LineHeight() const override { return 20; }
    int SmallChange() const override { return Unit; }
    int BoxWidth() const override { return 200; }
    int BoxHeight() const override { return 100; }
    void Repaint() override { ++Repaints; }
    void UpdateScrollBars() override { ++ScrollBarUpdates; }
    void RestartStyleTimer() override { ++TimerRestarts; }

    int Repaints = 0;
    int TimerRestarts = 0;
    int ScrollBarUpdates = 0; // each measures every line in the window
};

struct tEditorFixture {
    tFakeEditorView View;
    tQtEditClipboard Clip{QApplication::clipboard()};
    // Declared after View and Clip because members are built in declaration order, and Ed is built
    // from references to both.
    tEditorLogic Ed{View, Clip};

    void Set(const std::vector<std::string> &stored)
    {
        std::vector<std::string> lines;
        for (const std::string &s : stored)
            lines.push_back(DecodeMarkup(s));
        Ed.SetLines(lines);
    }
    std::vector<std::string> Stored() const
    {
        std::vector<std::string> out;
        for (const std::string &s : Ed.Lines())
            out.push_back(EncodeMarkup(s));
        return out;
    }
    // The last argument false moves the caret without extending the selection; Select passes true
    // for its second end.
    void Caret(int offset, int line) { Ed.SetCaret(offset, line, false); }
    void Select(int o1, int l1, int o2, int l2)
    {
        Ed.SetCaret(o1, l1, false);
        Ed.SetCaret(o2, l2, true);
    }
    // The keys as the window maps them.
    void Type(const std::string &text)
    {
        // A lead byte and the continuation bytes after it (10xxxxxx) go in one InsertText call. A
        // two-byte "ő" is inserted once, not as two halves.
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            Ed.InsertText(text.substr(i, n));
            i += n;
        }
    }
    void Backspace()
    {
        // With no selection, one step left is selected and then deleted. At the very start of the
        // text there is nothing to join, so nothing happens.
        if (Ed.SelectionEmpty()) {
            if (Ed.Caret() == tEditPos{0, 0})
                return;
            Ed.CaretLeft(true);
        }
        Ed.DeleteSelection();
    }
    void Delete()
    {
        if (Ed.SelectionEmpty()) {
            // A caret on the line after the last one has nothing to its right, so Delete does
            // nothing there.
            if (Ed.Caret().Line >= Ed.LineCount())
                return;
            Ed.CaretRight(true);
        }
        Ed.DeleteSelection();
    }
};
