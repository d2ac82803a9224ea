#include "editors/uSymbolFormCache.h"

#include "core/uRoutines.h"
#include "editors/uSymbolForm.h"
#include "platform/uRegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <numeric>
#include <sys/stat.h>

namespace {

// The second form closes with a check sum; a cache of the first form is scanned anew once.
const char *const kMagic = "Lumora symbol rows 2";

// Adds the paths of a fontconfig string list and frees it.
void TakeStrings(FcStrList *list, std::vector<std::string> &out)
{
    if (!list)
        return;
    while (FcChar8 *s = FcStrListNext(list))
        out.emplace_back(reinterpret_cast<const char *>(s));
    FcStrListDone(list);
}

// The font files, font folders and configuration files of fontconfig's current configuration: the fonts Qt
// draws with, and the rules by which it picks a fallback for a character the grid's font lacks.
std::vector<std::string> FontconfigFiles()
{
    std::vector<std::string> files;
    FcConfig *config = FcConfigReference(nullptr); // held while it is read, should another thread replace it
    if (!config)
        return files;
    for (const FcSetName set : {FcSetSystem, FcSetApplication}) {
        const FcFontSet *fonts = FcConfigGetFonts(config, set);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                files.emplace_back(reinterpret_cast<const char *>(file));
        }
    }
    TakeStrings(FcConfigGetFontDirs(config), files);
    TakeStrings(FcConfigGetConfigFiles(config), files);
    FcConfigDestroy(config);
    return files;
}

// "path size seconds.nanoseconds" of the file's last change; "path -" when it is gone.
std::string FileStamp(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return path + " -";
    return path + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

QByteArray Digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::string Digest(const std::string &text)
{
    return Digest(QByteArray::fromStdString(text)).toStdString();
}

QByteArray SumLine(const QByteArray &rowsText)
{
    return "sum " + Digest(rowsText) + "\n";
}

QByteArray CacheText(const std::string &key, const std::vector<int32_t> &rows)
{
    std::string text = std::string(kMagic) + "\nkey " + key + "\nrows " + std::to_string(rows.size()) + "\n";
    for (const int32_t row : rows)
        text += std::to_string(row) + " ";
    text += "\n";
    const QByteArray rowsText = QByteArray::fromStdString(text);
    return rowsText + SumLine(rowsText);
}

// No cache under key is longer than one that keeps every row.
qint64 MaxCacheBytes(const std::string &key)
{
    std::vector<int32_t> every(tSymbolRows::InitialCount);
    std::iota(every.begin(), every.end(), 0);
    return CacheText(key, every).size();
}

} // namespace

std::string FontFilesKey(std::vector<std::string> files)
{
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::string stamps;
    for (const std::string &file : files)
        stamps += FileStamp(file) + "\n";
    return Digest(stamps);
}

std::string InstalledFontsKey(const std::string &scan)
{
    // The language orders the fallback fonts; the Qt version and platform draw them.
    const std::string context = scan + "\n" + qVersion() + "\n" + StdStr(QGuiApplication::platformName()) + "\n" +
                                StdStr(QLocale::system().name()) + "\n";
    return Digest(context + FontFilesKey(FontconfigFiles()));
}

std::string SymbolCacheFile()
{
    return StdStr(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) + "/Lumora/symbols.cache";
}

std::optional<std::vector<int32_t>> ReadSymbolCache(const std::string &file, const std::string &key)
{
    const std::optional<QByteArray> text = ReadRegularFile(file, MaxCacheBytes(key));
    if (!text)
        return std::nullopt;
    // The sum line closes the file: the digest of all before it, so that a damaged byte anywhere is seen.
    const qsizetype sumAt = text->lastIndexOf("\nsum ") + 1;
    if (sumAt <= 0 || text->mid(sumAt) != SumLine(text->left(sumAt)))
        return std::nullopt;
    const QList<QByteArray> lines = text->left(sumAt).split('\n');
    if (lines.size() != 5 || lines[0] != kMagic || lines[1] != "key " + QByteArray::fromStdString(key) ||
        !lines[2].startsWith("rows ") || !lines[4].isEmpty())
        return std::nullopt;
    bool ok = false;
    const int count = lines[2].mid(5).toInt(&ok);
    if (!ok || count < 0 || count > tSymbolRows::InitialCount)
        return std::nullopt;
    std::vector<int32_t> rows;
    rows.reserve(static_cast<size_t>(count));
    for (const QByteArray &number : lines[3].split(' ')) {
        if (number.isEmpty())
            continue;
        int32_t row = -1;
        const auto [end, error] = std::from_chars(number.constData(), number.constData() + number.size(), row);
        const bool inOrder = rows.empty() || row > rows.back();
        if (error != std::errc() || end != number.constData() + number.size() || row < 0 ||
            row >= tSymbolRows::InitialCount || !inOrder)
            return std::nullopt;
        rows.push_back(row);
    }
    if (static_cast<int>(rows.size()) != count)
        return std::nullopt;
    return rows;
}

bool WriteSymbolCache(const std::string &file, const std::string &key, const std::vector<int32_t> &rows)
{
    if (!QDir().mkpath(QFileInfo(QStr(file)).absolutePath()))
        return false;
    RemoveLeftoverCopies(file); // of writes killed before their rename
    std::string error;
    return PutFileByRename(file, CacheText(key, rows), error);
}
