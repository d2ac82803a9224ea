/*
 * Finds a year's liturgy archive, lists a day's prayer hours and decodes one hour into slides. The
 * constructor decides which of the three years around thisYear may be downloaded. DayLoad, on a
 * change of year, closes the old ZIP, gets the archive from the folder or through Download, and
 * lists its .HTM entries. It then finds the day's index page and turns its links into m_hours.
 * LoadHour needs a prior DayLoad: it extracts the page a row links to, parses it and runs
 * tBreviarDecoder into m_result. Failures are shown through ErrorBox.
 */
#include "app/uZsolozsmaFormLogic.h"

#include "app/uHtml.h"
#include "core/uRoutines.h"
#include "links/uHttps.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {

// The download's file: a write that would pass the limit fails, which ends the request. It is opened unbuffered,
// so a write the disk refuses (full, broken) fails at once with the system's reason.
class tCappedFile final : public QFile {
public:
    tCappedFile(const QString &name, int64_t limit) : QFile(name), m_limit(limit) {}
    // Why the disk refused a write; empty when it took every byte.
    const std::string &DiskError() const { return m_diskError; }

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        // A chunk that would pass the limit is refused whole; e.g. with a limit of 100 and 90
        // bytes written, a 20-byte write returns -1 and writes nothing.
        if (m_written + len > m_limit) {
            setErrorString(QStringLiteral("a letöltés túl nagy"));
            return -1;
        }
        const qint64 written = QFile::writeData(data, len);
        // Only the disk's own failures are kept, not the limit's refusal, so Download can tell a
        // full disk from an oversized answer.
        if (written < 0)
            m_diskError = StdStr(errorString());
        m_written += std::max<qint64>(written, 0);
        return written;
    }

private:
    int64_t m_limit;
    int64_t m_written = 0;
    std::string m_diskError;
};

std::string Upper(std::string s)
{
    // Changes only ASCII a-z; other bytes, UTF-8 ones included, pass unchanged. This is what makes
    // the ".HTM" and day-key matches case-insensitive.
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

bool EndsWith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Page text comes with line ends and bells; the reader wants them as plain spaces.
std::string CollapseBreaks(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char c : text) {
        const bool brk = c == '\a' || c == '\n' || c == '\r';
        if (!brk)
            out += c;
        else if (!inRun)
            out += ' ';
        // Only the first break of a run adds a space: "a\r\nb" becomes "a b".
        inRun = brk;
    }
    return out;
}

std::string Unreadable(const std::string &page)
{
    return "Nem olvasható a fájl: " + page;
}

std::string TooLongHour()
{
    // Integer division shows the size in whole megabytes, rounded down.
    return "Az imaóra túl hosszú: legfeljebb " + std::to_string(tBreviarDecoder::kMaxSlides) + " dia és " +
           std::to_string(tBreviarDecoder::kMaxTextBytes / (1024 * 1024)) + " MB szöveg tölthető be.";
}

} // namespace

tZsolozsmaLogic::tZsolozsmaLogic(std::string folder, std::string service, tHttpsClient *https, int thisYear,
                                 tZsolozsmaHost &host, tZsolozsmaLimits limits)
    : m_folder(std::move(folder)), m_service(std::move(service)), m_https(https), m_host(host), m_limits(limits),
      m_zip(limits.MaxEntry)
{
    // Decided once: without a client or TLS, all three years are false. Years outside the window
    // are absent from the map, and MayDownload reports false for them.
    const bool tls = m_https && tHttpsClient::TlsAvailable();
    if (!tls)
        ErrorBox("Internet kapcsolat sikertelen!");
    for (int year = thisYear - 1; year <= thisYear + 1; ++year)
        m_mayDownload[year] = tls;
    while (!m_service.empty() && m_service.back() == '/')
        m_service.pop_back();
}

std::string tZsolozsmaLogic::ArchiveName(int year)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04d-hu-plain.zip", year);
    return name;
}

bool tZsolozsmaLogic::MayDownload(int year) const
{
    const auto it = m_mayDownload.find(year);
    return it != m_mayDownload.end() && it->second;
}

void tZsolozsmaLogic::DayLoad(int year, int month, int day)
{
    // m_year is set before the archive is looked for, so a missing archive is not fetched again
    // for other days of the same year; their hour lists stay empty.
    if (year != m_year) {
        m_hours.clear();
        m_pages.clear();
        m_zip.Close();
        m_year = year;
        const std::string path = GetArchive(year);
        if (path.empty())
            return;
        ReadPageList(path);
    }
    m_hours.clear();
    char key[16];
    // For example, 2025-03-09 gives "250309.HTM", compared with the upper-cased entry names; the
    // first matching page wins.
    std::snprintf(key, sizeof key, "%02d%02d%02d.HTM", year % 100, month, day);
    for (const tPage &page : m_pages)
        if (EndsWith(Upper(page.Name), key)) {
            LoadDayIndex(page);
            return;
        }
}

std::string tZsolozsmaLogic::GetArchive(int year)
{
    const std::string path = ArchivePath(year);
    if (QFileInfo::exists(QStr(path)))
        return path;
    if (MayDownload(year) && Download(year))
        return path;
    return {};
}

// Into a ".part" file beside the archive, which gets the archive's name only once the whole answer is there
// and opens as a ZIP; any failure deletes it, so the folder never holds half an archive.
bool tZsolozsmaLogic::Download(int year)
{
    const std::string path = ArchivePath(year);
    const QString part = QStr(path + ".part");
    tCappedFile file(part, m_limits.MaxDownload);
    // Truncate drops whatever an earlier failed attempt left in the .part file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        ErrorBox(path + " nem hozható létre!");
        return false;
    }
    m_host.ShowWait(true);
    const QUrl url(QStr(m_service + "/download/" + ArchiveName(year)));
    const tHttpsResult answer = m_https->Get(url, &file);
    const bool written = file.flush();
    file.close();
    std::string error;
    // A refused write also ends the request, so the disk error is tested before the network
    // result; otherwise the connection would be blamed.
    if (!file.DiskError().empty())
        error = path + " nem írható! Van elég hely a lemezen? (" + file.DiskError() + ")";
    else if (answer.Status == 404)
        error = "Ez az év nem található a weblapon.";
    else if (!answer.Ok())
        error = "Ellenőrizze az internet kapcsolatot. " + StdStr(answer.Error);
    else if (!written)
        error = path + " nem hozható létre!";
    else if (tZipArchive check; !check.Open(StdStr(part)))
        error = "Olvashatatlan ZIP fájl: " + path;
    else if (!QFile::rename(part, QStr(path)))
        error = path + " nem hozható létre!";
    m_host.ShowWait(false);
    if (error.empty())
        return true;
    QFile::remove(part);
    // A failed year is not tried again while this object lives.
    m_mayDownload[year] = false;
    ErrorBox(error);
    return false;
}

void tZsolozsmaLogic::ReadPageList(const std::string &path)
{
    if (!m_zip.Open(path)) {
        ErrorBox("Olvashatatlan ZIP fájl: " + path);
        return;
    }
    const auto &names = m_zip.Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (EndsWith(Upper(names[i]), ".HTM"))
            m_pages.push_back({names[i], int(i)});
    if (m_pages.empty())
        ErrorBox("Üres ZIP fájl?!");
}

bool tZsolozsmaLogic::ExtractPage(const tPage &page, std::string &text, const std::string &tooLarge)
{
    if (!m_zip.Extract(page.Index, text)) {
        // TooLarge separates a size refusal from other read errors, and that choice picks the
        // message.
        ErrorBox(m_zip.TooLarge() ? tooLarge : Unreadable(page.Name));
        return false;
    }
    text = CollapseBreaks(text);
    return true;
}

void tZsolozsmaLogic::LoadDayIndex(const tPage &page)
{
    std::string text;
    if (!ExtractPage(page, text, Unreadable(page.Name)))
        return;
    const std::unique_ptr<tHtmlTag> tree = ParseHtml(text);
    if (!tree) {
        ErrorBox("Nem értelmes zsolozsma fájl: " + page.Name);
        return;
    }
    // The day's yymmdd: every link to one of its hours holds it.
    const std::string day = page.Name.substr(page.Name.size() - 10, 6);
    // The page name ends in the day key, so it has at least ten characters, and the six before
    // ".HTM" are the date. Each <a> tag whose href contains them becomes a row. The row's caption
    // is the first child's trimmed text; when that child is a tag or the text is empty, the href
    // is used instead.
    for (const tHtmlTag *e = tree.get(); e; e = NextHtmlTag(e, tree.get(), false)) {
        if (e->Name() != "a")
            continue;
        const std::string href = e->PropValue("href");
        if (href.find(day) == std::string::npos)
            continue;
        const auto &items = e->Items();
        std::string caption = !items.empty() && !items[0].Tag ? Trim(items[0].Text) : std::string();
        m_hours.push_back({caption.empty() ? href : caption, href});
    }
}

bool tZsolozsmaLogic::LoadHour(int row)
{
    // Cleared first, so any failure leaves Result() empty.
    m_result.clear();
    if (row < 0 || size_t(row) >= m_hours.size())
        return false;
    const std::string &href = m_hours[size_t(row)].Href;
    std::string text;
    // Here the match is case-sensitive, unlike the day's page; when no page matches, text stays
    // empty.
    for (const tPage &page : m_pages)
        if (EndsWith(page.Name, href)) {
            // Only a size refusal returns at once; any other read failure goes on with empty text
            // and reaches the error below if no slides result.
            if (!ExtractPage(page, text, TooLongHour()) && m_zip.TooLarge())
                return false;
            break;
        }
    if (const std::unique_ptr<tHtmlTag> tree = ParseHtml(text)) {
        tBreviarDecoder decoder(*tree);
        decoder.Decode();
        // A cut hour would put a part of it on the wall as if it were whole.
        if (decoder.TooLong()) {
            ErrorBox(TooLongHour());
            return false;
        }
        m_result = std::move(decoder.Slides());
    }
    // An hour that gives no slide would only empty the song order.
    if (m_result.empty()) {
        ErrorBox("Nem sikerült dekódolni");
        return false;
    }
    return true;
}
