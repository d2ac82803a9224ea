#pragma once
// The symbol scan's result kept between runs: the grid rows a complete scan left, in the user's cache folder,
// keyed by the installed fonts, so that only the first start after a change of the fonts scans them again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A digest of what decides which code points the grid can show: scan (the font and the rule the scan uses),
// every font file, font folder and configuration file that fontconfig uses, each with its size and time, the
// Qt version, the platform and the language. It changes when any of them does.
std::string InstalledFontsKey(const std::string &scan);
// The same over a list of files alone; the fonts part of the key above.
std::string FontFilesKey(std::vector<std::string> files);

// "symbols.cache" in the user's cache folder ($XDG_CACHE_HOME/Lumora).
std::string SymbolCacheFile();
// The rows a complete scan under key left, when file holds them (ascending, each a row of the table); nullopt
// for anything but a regular file no longer than a real cache, one whose check sum does not match, or one
// written under another key.
std::optional<std::vector<int32_t>> ReadSymbolCache(const std::string &file, const std::string &key);
// Writes the rows under key into a new file renamed over file (a link or FIFO there is replaced, never written
// through), first removing the new files that killed writes left beside it; false when the folder or the file
// cannot be written.
bool WriteSymbolCache(const std::string &file, const std::string &key, const std::vector<int32_t> &rows);
