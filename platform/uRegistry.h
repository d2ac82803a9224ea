#pragma once
// The per-user key-value store that stands in for the Windows registry: a tree of keys holding typed values
// (32-bit integers and strings), kept in one text file in the style of a .reg export and saved whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class tRegType { None = 0, Dword = 1, String = 2 };

// The steps of a save, so that tests can make one of them fail.
enum class tRegSaveStep { None, Write, Flush, Rename };

// Key paths are backslash-separated below the user's root ("Software\Lumora\Profil0"; a leading backslash is
// allowed). Key and value names compare without regard to case and keep the case they were created with.
class tRegistry {
public:
    // An empty store bound to file; nothing is read until Load.
    explicit tRegistry(std::string file);
    ~tRegistry();
    tRegistry(tRegistry &&) noexcept;
    tRegistry &operator=(tRegistry &&) noexcept;

    // The settings file: $LUMORA_CONFIG_DIR/registry.reg when set, else $XDG_CONFIG_HOME/Lumora/registry.reg.
    static std::string DefaultFile();
    const std::string &File() const { return m_file; }

    // Replaces the tree with the file's content. A missing file gives an empty tree and counts as success;
    // damaged lines are skipped with a log line. False (with LastError) only when the file cannot be read.
    bool Load();
    // Writes the whole tree to the temporary file beside the target (mode 0600, folder created 0700), flushes it
    // to disk and renames it over the target. On any failure the old file stays whole and LastError says why.
    bool Save();
    // Why Load or Save failed, in the words shown to the operator: the file, what failed and the system's reason.
    const std::string &LastError() const { return m_lastError; }
    // The one temporary name Save writes to: a save cut off by a kill leaves this file at most, and the next save
    // writes it anew.
    std::string TempFile() const { return m_file + ".$$$"; }

    // Text form of the tree as Save writes it, and its parser (Load uses both through the file).
    std::string ToText() const;
    void FromText(const std::string &text);

    bool KeyExists(const std::string &path) const;
    // Creates the key and any missing parents; false for an empty or malformed path.
    bool CreateKey(const std::string &path);
    // Deletes a key that has no subkeys (with its values), as the Windows call does; false otherwise.
    bool DeleteKey(const std::string &path);
    std::vector<std::string> SubKeys(const std::string &path) const;
    std::vector<std::string> ValueNames(const std::string &path) const;

    bool ValueExists(const std::string &path, const std::string &name) const;
    tRegType ValueType(const std::string &path, const std::string &name) const;
    // The value when it exists with that type; a value of another type reads as absent.
    std::optional<int32_t> ReadInt(const std::string &path, const std::string &name) const;
    std::optional<std::string> ReadString(const std::string &path, const std::string &name) const;
    // Writing creates the key when missing and replaces a value of the same name whatever its type.
    void WriteInt(const std::string &path, const std::string &name, int32_t value);
    void WriteString(const std::string &path, const std::string &name, const std::string &value);
    bool DeleteValue(const std::string &path, const std::string &name);

    // Test hook: the next saves fail at this step (tRegSaveStep::None restores normal saving).
    void InjectSaveFailure(tRegSaveStep step) { m_failAt = step; }

    struct tKey;

private:
    tKey *Find(const std::string &path) const;
    void Fail(const std::string &path, const std::string &what, const std::string &reason);

    std::string m_file;
    std::unique_ptr<tKey> m_root;
    std::string m_lastError;
    tRegSaveStep m_failAt = tRegSaveStep::None;
};

// Makes the settings folder (mode 0700, its parents as needed); false with the reason in error.
bool MakeSettingsFolder(const std::string &folder, std::string &error);

// Deletes parent\name with all its subkeys; true when the key existed and is gone.
bool DeleteRegKeyTree(tRegistry &registry, const std::string &parent, const std::string &name);
