#pragma once
// Reads "lumora.ini" beside the program (or one folder up): the song-store, song-order and liturgy folders.
// A throw-away object; the settings object copies the folders and frees it.

#include <string>

class tLumoraIniLoader {
public:
    // exeDir is the program's folder; the file is read at once.
    explicit tLumoraIniLoader(const std::string &exeDir);

    // Every folder ends with "/"; IniDiaDir is empty unless the file names one.
    std::string ExeDir;
    std::string StoreDir;
    std::string IniDiaDir;
    std::string BreviarDir;

    // The ini file that was read; empty when there was none.
    std::string IniFile;

private:
    void Load();
    void ReadLine(const std::string &line, bool &breviarSeen);
};
