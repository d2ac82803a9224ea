#pragma once
// The liturgy form apart from its window: getting the year's archive (kept in the liturgy folder, downloaded once
// when missing), listing the prayer hours of a day and decoding the chosen hour into free-text slides.

#include "app/uDecodeBreviar.h"
#include "app/uZsolozsmaFormZip.h"
#include "store/uTxTar.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tHttpsClient;

// What the logic needs from its window.
class tZsolozsmaHost {
public:
    virtual ~tZsolozsmaHost() = default;
    // Shows or hides the wait panel; it is painted before the download starts.
    virtual void ShowWait(bool on) = 0;
};

// One row of the hour list: what it shows and the page it links.
struct tZsolozsmaHour {
    std::string Caption;
    std::string Href;
};

struct tZsolozsmaLimits {
    int64_t MaxDownload = int64_t(256) * 1024 * 1024;
    // A page of the archive is read up to this size. A real hour's page is some tens of kilobytes, and one near
    // the text an hour may bring still reaches the decoder, which decides; a page four times that is refused
    // unread, as reading it would take seconds and hundreds of megabytes only to be refused then.
    int64_t MaxEntry = 4 * int64_t(tBreviarDecoder::kMaxTextBytes);
};

class tZsolozsmaLogic {
public:
    // folder: the liturgy folder, ending in "/"; service: the web service, "https://host[:port]"; https: the
    // client for downloads, null when TLS cannot be had (then only archives already in the folder are used);
    // thisYear: the year of the day the form opened, which decides the years that may be downloaded.
    tZsolozsmaLogic(std::string folder, std::string service, tHttpsClient *https, int thisYear,
                    tZsolozsmaHost &host, tZsolozsmaLimits limits = {});

    // The hours of the day, after getting and reading the year's archive when the year is not the loaded one.
    void DayLoad(int year, int month, int day);
    const std::vector<tZsolozsmaHour> &Hours() const { return m_hours; }
    // Decodes the hour of row into Result(); false, with the error shown, when no slides came out.
    bool LoadHour(int row);
    tLiterals &Result() { return m_result; }

    // "2026-hu-plain.zip"
    static std::string ArchiveName(int year);
    std::string ArchivePath(int year) const { return m_folder + ArchiveName(year); }
    bool MayDownload(int year) const;

private:
    struct tPage {
        std::string Name;
        int Index;
    };

    // The archive's path, downloading it when allowed; empty when there is none.
    std::string GetArchive(int year);
    bool Download(int year);
    void ReadPageList(const std::string &path);
    // The entry's text with every run of BEL, LF and CR turned into one space. False when it cannot be read, with
    // "Nem olvasható a fájl" shown, or when it is larger than a page may be, with tooLarge shown.
    bool ExtractPage(const tPage &page, std::string &text, const std::string &tooLarge);
    void LoadDayIndex(const tPage &page);

    std::string m_folder;
    std::string m_service;
    tHttpsClient *m_https;
    tZsolozsmaHost &m_host;
    tZsolozsmaLimits m_limits;
    std::map<int, bool> m_mayDownload; // last, this and next year
    int m_year = 0;
    tZipArchive m_zip;
    std::vector<tPage> m_pages;
    std::vector<tZsolozsmaHour> m_hours;
    tLiterals m_result;
};
