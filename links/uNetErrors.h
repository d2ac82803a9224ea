#pragma once
// What the link hub makes of its links' errors: each link's last error, the one shown (the newest of the links
// still in error, so that a link that works never hides another's), and which errors are new enough to log.

#include <array>
#include <string>

class tNetErrors {
public:
    static constexpr int kLinks = 6;

    // Link 1..6 reported its status: its error text, empty when its status is back to 0. True when the error is
    // to be logged: no link has said it since the links started or that link last worked, so a link that tries
    // again and again, or six links on one folder, say it once.
    bool Report(int link, const std::string &text);
    // The link works (it connected): an error it reports later is new again.
    void Works(int link);
    // The error shown: the newest of the links in error; empty while every link works.
    std::string Shown() const;

private:
    std::array<std::string, kLinks> m_texts;
    std::array<std::string, kLinks> m_logged;
    int m_shown = 0; // the link whose error is shown, 1..6; 0: none
};
