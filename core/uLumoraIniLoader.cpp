/*
 * Finds the ini file, then sets the three folders from its LmrDir=, DiaDir= and BreviarDir= lines,
 * each resolved against the program's folder. Load sets the defaults before reading and ReadLine
 * overwrites them line by line, so a later line for the same folder wins.
 */
#include "core/uLumoraIniLoader.h"

#include "core/uPaths.h"
#include "core/uRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

tLumoraIniLoader::tLumoraIniLoader(const std::string &exeDir)
    : ExeDir(IncludeTrailingDelimiter(UnixSeparators(exeDir)))
{
    Load();
}

void tLumoraIniLoader::Load()
{
    StoreDir = ExeDir;
    IniDiaDir.clear();
    BreviarDir = StoreDir;

    // The program's own folder is tried before its parent; the first that holds a file wins.
    for (const std::string &candidate : {ExeDir + "lumora.ini", ExpandFileName("../lumora.ini", ExeDir)}) {
        if (QFileInfo(QStr(candidate)).isFile()) {
            IniFile = candidate;
            break;
        }
    }
    QFile file(QStr(IniFile));
    if (!IniFile.empty() && file.open(QIODevice::ReadOnly)) {
        bool breviarSeen = false;
        // Lines may end in LF or CRLF.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            ReadLine(line.toStdString(), breviarSeen);
        }
        // Set again here because an LmrDir= line may have moved StoreDir after the default was
        // taken.
        if (!breviarSeen)
            BreviarDir = StoreDir;
    }
    // A liturgy folder that does not exist falls back to the user's home folder.
    if (!QFileInfo(QStr(BreviarDir)).isDir())
        BreviarDir = IncludeTrailingDelimiter(StdStr(QDir::homePath()));
}

void tLumoraIniLoader::ReadLine(const std::string &rawLine, bool &breviarSeen)
{
    // A line that is not valid UTF-8 is taken as ANSI and converted.
    const std::string line = IsValidUTF8(rawLine) ? rawLine : AnsiToUTF8(rawLine);
    struct Key {
        const char *name;
        std::string *folder;
    };
    const Key keys[] = {{"LmrDir=", &StoreDir}, {"DiaDir=", &IniDiaDir}, {"BreviarDir=", &BreviarDir}};
    for (const Key &key : keys) {
        const std::string name = key.name;
        // Names match only at the line start and in this exact case.
        if (line.compare(0, name.size(), name) != 0)
            continue;
        // Relative to the program's folder; a folder written in another case than on disk is still found.
        const std::string expanded = ExpandFileName(line.substr(name.size()), ExeDir);
        const std::string found = ExistingPath(expanded);
        *key.folder = IncludeTrailingDelimiter(found.empty() ? expanded : found);
        if (key.folder == &BreviarDir)
            breviarSeen = true;
    }
}
