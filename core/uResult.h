#pragma once
// The outcome of a call that can fail in a way the user must learn about: a code and the Hungarian text that
// names the file. The model never shows it; the caller hands it to the UI services or collects it.

#include <string>

enum class tResultCode {
    Ok = 0,
    OpenFailed = 1,   // the file could not be opened (missing, a folder, no rights)
    ReadFailed = 2,   // opened, but reading broke off
    CreateFailed = 3, // a file could not be created
    WriteFailed = 4,  // writing, flushing or closing a file failed
    RenameFailed = 6, // a file could not be renamed
    NotAFile = 7,     // the name belongs to a folder, a device or a pipe
    BackupFailed = 8, // the backup of the old file could not be made
    Declined = 9,     // the operator chose not to save (the file was changed by someone else meanwhile)
};

struct tResult {
    tResultCode Code = tResultCode::Ok;
    std::string Message;

    bool Ok() const { return Code == tResultCode::Ok; }
    explicit operator bool() const { return Ok(); }
    static tResult Success() { return {}; }
    static tResult Failure(tResultCode code, std::string message) { return {code, std::move(message)}; }
};
