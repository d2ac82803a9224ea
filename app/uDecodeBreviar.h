#pragma once
// Turns the element tree of one prayer-hour page of the liturgy archive into free-text slides: hymn stanzas,
// psalm verses with antiphons, readings cut to slide size, responsories, intercessions and the closing prayers.

#include "store/uTxTar.h"

#include <string>
#include <string_view>

class tHtmlTag;

class tBreviarDecoder {
public:
    // Longest text of one reading slide, in characters.
    static constexpr int kSplitLimit = 300;
    // What one hour's page may bring: a real hour makes some dozens of slides of some kilobytes; a page beyond
    // either limit is no prayer hour, and decoding it stops there.
    static constexpr size_t kMaxSlides = 5000;
    static constexpr size_t kMaxTextBytes = 2 * 1024 * 1024;

    // The tree stays the caller's.
    explicit tBreviarDecoder(const tHtmlTag &root) : m_root(root) {}

    // Walks the page from its "tts_heading" element on; a page without one gives no slides. Parts the decoder
    // does not know become slides or lines starting with "???".
    void Decode();
    // The slides made, in order; the caller takes them.
    tLiterals &Slides() { return m_slides; }
    // The page passed a limit: decoding stopped and the slides are not the whole hour.
    bool TooLong() const { return m_tooLong; }

    // The element's text: its items in order, child elements contributing their own text except comments and
    // red rubrics.
    static std::string ElementText(const tHtmlTag &e);

private:
    enum class tPsalm { None = 0, Opened = 1, Inside = 2 };

    // Building blocks
    void StartSong(const std::string &title);
    void StartVerse(const std::string &name);
    void NextTitledSong(int &counter, const std::string &base);
    void AddText(std::string_view text);
    void SplitLong(std::string_view text, int used);
    const tHtmlTag *NextElement(const tHtmlTag *e) const;

    // What one element stands for; false when the walk is to descend into it.
    bool Dispatch(const tHtmlTag &e);
    void Responsory(const tHtmlTag &e);
    void PrayerText(const tHtmlTag &e);
    void Hymn(const tHtmlTag &e);
    void Antiphon(const tHtmlTag &e);
    void Psalm(const tHtmlTag &e);
    void ShortReading(const tHtmlTag &e);
    void Reading(const tHtmlTag &e);
    void Intercessions(const tHtmlTag &e);
    void ParagraphWithoutClass(const tHtmlTag &e);
    // The current element becomes the next one when it has class "respF", adding its text as an answer.
    void AnswerIfNext();

    const tHtmlTag &m_root;
    const tHtmlTag *m_cur = nullptr;
    tLiterals m_slides;
    tLiteral *m_slide = nullptr;
    std::string m_title;
    tPsalm m_psalm = tPsalm::None;
    bool m_intercession = false;
    int m_hymns = 0;
    int m_readings = 0;
    int m_psalms = 0;
    int m_responsories = 0;
    int m_readingVerse = 0;
    size_t m_textBytes = 0;
    bool m_tooLong = false;
};
