/*
 * Keeps settings in the text form of registry export files: a tree of tKey nodes under a root,
 * each with ordered dword or string values and subkeys, whose names are matched without regard to
 * case. Load reads the file through OpenRegularFile under a size limit and hands the text to
 * FromText, which rebuilds the tree. Save writes ToText to a temporary file, syncs it and renames
 * it over the file. Path methods split backslash paths with SplitPath and walk them with Find;
 * writes create missing keys first. A missing file loads as an empty tree.
 */
#include "platform/uRegistry.h"

#include "platform/uRegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <unordered_map>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kHeader = "Windows Registry Editor Version 5.00";
// Far above what profiles, keys and function-key texts ever take.
constexpr int64_t kMaxFileBytes = 64 << 20;

// One named value; type tells whether number or text holds it, and the writers clear the other
// field.
struct tValue {
    std::string name;
    tRegType type = tRegType::None;
    int32_t number = 0;
    std::string text;
};

// The form a name is looked up by: names that differ only in case share it.
std::string NameKey(const std::string &name)
{
    // Pure ASCII names are lowercased byte by byte ("Profil" gives "profil"); any byte of 0x80 or
    // above switches to Unicode case folding of the UTF-8 text.
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string key = name;
        for (char &c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return key;
    }
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
}

// "A\B\C" -> {A, B, C}; a leading backslash is allowed, empty parts make the path invalid (empty result).
std::vector<std::string> SplitPath(const std::string &path)
{
    std::vector<std::string> parts;
    // Examples: "\A\B" gives {A, B}. A lone "\", an empty path, "A\\B" and "A\" all give an empty
    // result.
    size_t pos = (!path.empty() && path[0] == '\\') ? 1 : 0;
    if (pos >= path.size())
        return {};
    while (true) {
        const size_t next = path.find('\\', pos);
        std::string part = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (part.empty())
            return {};
        parts.push_back(std::move(part));
        if (next == std::string::npos)
            return parts;
        pos = next + 1;
    }
}

std::string Quote(const std::string &s)
{
    // Escapes backslash, quote, CR and LF; Unquote reverses each.
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + '"';
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote. False when unterminated.
bool Unquote(const std::string &line, size_t &pos, std::string &out)
{
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseDword(const std::string &digits, int32_t &out)
{
    // At most 8 hex digits, so the value fits in 32 bits; no sign or prefix is allowed.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : digits) {
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        v = v << 4 | uint32_t(d);
    }
    // The bits are taken as signed: "ffffffff" gives -1.
    out = int32_t(v);
    return true;
}

// Parses one value line ("name"="text" or "name"=dword:hex); nullopt when damaged or of an unknown type.
std::optional<tValue> ParseValue(const std::string &line)
{
    tValue v;
    size_t pos = 0;
    // The name must be quoted and followed directly by '='; no spaces may stand around it.
    if (line.empty() || line[0] != '"' || !Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    ++pos;
    if (pos < line.size() && line[pos] == '"') {
        // A string value must end the line; any text after its closing quote rejects the line.
        if (!Unquote(line, pos, v.text) || pos != line.size())
            return std::nullopt;
        v.type = tRegType::String;
        return v;
    }
    const std::string prefix = "dword:";
    // Everything after "dword:" must be hex digits.
    if (line.compare(pos, prefix.size(), prefix) != 0 || !ParseDword(line.substr(pos + prefix.size()), v.number))
        return std::nullopt;
    v.type = tRegType::Dword;
    return v;
}

// Writes text to fd whole and flushes it to disk: 0, or the system's error number.
int WriteWhole(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // Loops over short writes and retries EINTR.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as ENOSPC, so the loop cannot spin.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += size_t(n);
    }
    // The data reaches the disk before Save renames the file.
    return ::fsync(fd) == 0 ? 0 : errno;
}

std::string TrimLine(std::string line)
{
    // Strips trailing CR, spaces and tabs, so CRLF files parse; leading whitespace stays.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

} // namespace

// Subkeys and values keep their order (the file is written in it) and are found through hashed indexes, so a
// damaged or hostile file with very many names still loads in linear time.
struct tRegistry::tKey {
    // The spelling first given; lookups go through the folded form.
    std::string name;
    std::vector<tValue> values;
    std::vector<std::unique_ptr<tKey>> children;
    // Maps a folded value name to its position in values; every removal shifts positions and must
    // rebuild it.
    std::unordered_map<std::string, size_t> valueIndex;
    std::unordered_map<std::string, tKey *> childIndex;

    tKey *Child(const std::string &childName) const
    {
        const auto it = childIndex.find(NameKey(childName));
        return it == childIndex.end() ? nullptr : it->second;
    }
    tKey *AddChild(const std::string &childName)
    {
        // try_emplace adds only when absent, so a name differing only in case returns the existing
        // child with its first spelling.
        const auto [it, added] = childIndex.try_emplace(NameKey(childName), nullptr);
        if (added) {
            children.push_back(std::make_unique<tKey>());
            children.back()->name = childName;
            it->second = children.back().get();
        }
        return it->second;
    }
    void RemoveChild(const tKey *child)
    {
        childIndex.erase(NameKey(child->name));
        // Destroying the owning pointer also frees the child's whole subtree.
        std::erase_if(children, [child](const auto &c) { return c.get() == child; });
    }
    tValue *Value(const std::string &valueName)
    {
        const auto it = valueIndex.find(NameKey(valueName));
        return it == valueIndex.end() ? nullptr : &values[it->second];
    }
    tValue &SetValue(const std::string &valueName)
    {
        // An existing value is returned for the caller to overwrite; a new one is appended,
        // keeping file order.
        const auto [it, added] = valueIndex.try_emplace(NameKey(valueName), values.size());
        if (added) {
            values.emplace_back();
            values.back().name = valueName;
        }
        return values[it->second];
    }
    bool RemoveValue(const std::string &valueName)
    {
        const auto it = valueIndex.find(NameKey(valueName));
        if (it == valueIndex.end())
            return false;
        // Erasing shifts every later position, so the index is rebuilt whole, in time linear in
        // the number of values.
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
        valueIndex.clear();
        for (size_t i = 0; i < values.size(); ++i)
            valueIndex.emplace(NameKey(values[i].name), i);
        return true;
    }
};

tRegistry::tRegistry(std::string file)
    : m_file(std::move(file)), m_root(std::make_unique<tKey>())
{
}

tRegistry::~tRegistry() = default;
tRegistry::tRegistry(tRegistry &&) noexcept = default;
tRegistry &tRegistry::operator=(tRegistry &&) noexcept = default;

std::string tRegistry::DefaultFile()
{
    // An environment variable, when set, replaces the standard config location.
    QString dir = qEnvironmentVariable("LUMORA_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Lumora";
    return (dir + "/registry.reg").toStdString();
}

void tRegistry::Fail(const std::string &path, const std::string &what, const std::string &reason)
{
    m_lastError = path + "\n" + what + " (" + reason + ")";
    // The log gets the message on one line.
    qWarning().noquote() << "Registry:" << QString::fromStdString(m_lastError).replace('\n', ' ');
}

bool tRegistry::Load()
{
    m_lastError.clear();
    // A FIFO or a device put at the name must neither hold the start nor fill the memory.
    const tRegularFile opened = OpenRegularFile(m_file, kMaxFileBytes, tLinks::Follow);
    // A missing file is no error: the tree is emptied and Load succeeds.
    if (opened.Status == tRegularOpen::Missing) {
        m_root = std::make_unique<tKey>();
        return true;
    }
    // Reads one byte past the size found at open, so a file that has grown past the limit since is
    // caught by the size check.
    const QByteArray bytes = opened.File ? opened.File->read(opened.Size + 1) : QByteArray();
    // On any failure the tree in memory is left as it was.
    if (opened.Status != tRegularOpen::Opened || bytes.size() > kMaxFileBytes ||
        opened.File->error() != QFileDevice::NoError) {
        // The reason, first match wins: not a regular file, too large, Qt's error text, then the
        // opener's own error.
        const std::string reason = opened.Status == tRegularOpen::NotRegular ? "nem közönséges fájl"
                                   : opened.Status == tRegularOpen::TooLarge || bytes.size() > kMaxFileBytes
                                       ? "túl nagy"
                                   : opened.File ? opened.File->errorString().toStdString()
                                                 : opened.Error;
        Fail(m_file, "fájl nem olvasható!", reason);
        return false;
    }
    FromText(bytes.toStdString());
    return true;
}

void tRegistry::FromText(const std::string &text)
{
    // The old tree is dropped. Value lines before any key line find no current key and are
    // skipped.
    m_root = std::make_unique<tKey>();
    tKey *current = nullptr;
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = TrimLine(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == ';' || (lineNo == 1 && line == kHeader))
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string path = line.substr(1, line.size() - 2);
            // "[-path]" blocks and invalid paths leave current null, so the values under them are
            // skipped. A valid path creates its key and any missing parents.
            current = (!path.empty() && path[0] != '-' && CreateKey(path)) ? Find(path) : nullptr;
            if (!current)
                qWarning().noquote() << "Registry: line" << lineNo << "skipped, bad key:" << QString::fromStdString(line);
            continue;
        }
        const auto value = ParseValue(line);
        if (!value || !current) {
            // The line itself is not logged: it may hold a remembered login.
            qWarning().noquote() << "Registry: line" << lineNo << (current ? "skipped, not a value" : "skipped, no key");
            continue;
        }
        // Assigning the whole value also takes a later duplicate's spelling of the name; the
        // folded index stays valid and the later value wins.
        current->SetValue(value->name) = *value;
    }
}

std::string tRegistry::ToText() const
{
    std::string out = std::string(kHeader) + "\n\n";
    // Keys that only hold subkeys are implied by them; every other key gets its own block.
    auto write = [&out](const auto &self, const tKey &key, const std::string &path) -> void {
        // Keys with values, and leaf keys even when empty, get a block, so an empty leaf survives
        // a save and load. Keys holding only subkeys are recreated by CreateKey from a
        // descendant's path.
        if (!key.values.empty() || key.children.empty()) {
            // "[-name]" would read as the deletion of name; the leading backslash the reader allows keeps it a key.
            out += (path[0] == '-' ? "[\\" : "[") + path + "]\n";
            for (const auto &v : key.values)
                out += Quote(v.name) + "=" +
                       (v.type == tRegType::String ? Quote(v.text)
                                                   : QString::asprintf("dword:%08x", uint32_t(v.number)).toStdString()) +
                       "\n";
            out += "\n";
        }
        for (const auto &c : key.children)
            self(self, *c, path + "\\" + c->name);
    };
    // The root itself is never written; paths start at its children.
    for (const auto &c : m_root->children)
        write(write, *c, c->name);
    return out;
}

bool MakeSettingsFolder(const std::string &folder, std::string &error)
{
    const QString path = QString::fromStdString(folder);
    // An existing folder is accepted whatever its mode.
    if (QDir(path).exists())
        return true;
    // Parents get the default mode and only the last folder gets 0700. A failed mkpath shows up as
    // the mkdir error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // EEXIST is accepted, for a folder made meanwhile.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        error = folder + "\nmappa nem hozható létre! (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool tRegistry::Save()
{
    m_lastError.clear();
    const std::string folder = QFileInfo(QString::fromStdString(m_file)).absolutePath().toStdString();
    if (!MakeSettingsFolder(folder, m_lastError)) {
        qWarning().noquote() << "Registry:" << QString::fromStdString(m_lastError).replace('\n', ' ');
        return false;
    }
    const std::string tmp = TempFile();
    // O_NOFOLLOW refuses a symbolic link at the temporary name.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Fail(m_file, "fájl nem menthető: a mappájában nem hozható létre új fájl! Létezik és írható a könyvtár?",
             std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0600); // a leftover temporary file made by someone else keeps no wider rights
    // m_failAt makes the write, the flush or the rename fail on purpose.
    int error = m_failAt == tRegSaveStep::Write ? EIO : WriteWhole(fd, ToText());
    if (error == 0 && m_failAt == tRegSaveStep::Flush)
        error = EIO;
    ::close(fd);
    const char *what = "fájl nem menthető: az írás sikertelen! Van elég hely a lemezen?";
    if (error == 0) {
        // From here the failure is in replacing the file, so the previous file is still intact.
        what = "fájl nem írható felül! Az előző változat megmaradt.";
        if (m_failAt == tRegSaveStep::Rename)
            error = EIO;
        else if (::rename(tmp.c_str(), m_file.c_str()) != 0)
            error = errno;
    }
    // Any failure removes the temporary file.
    if (error != 0) {
        ::unlink(tmp.c_str());
        Fail(m_file, what, std::strerror(error));
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// An empty or invalid path gives null, so the root itself is never returned.
tRegistry::tKey *tRegistry::Find(const std::string &path) const
{
    const auto parts = SplitPath(path);
    if (parts.empty())
        return nullptr;
    tKey *key = m_root.get();
    for (const auto &p : parts)
        if (!(key = key->Child(p)))
            return nullptr;
    return key;
}

bool tRegistry::KeyExists(const std::string &path) const
{
    return Find(path) != nullptr;
}

bool tRegistry::CreateKey(const std::string &path)
{
    const auto parts = SplitPath(path);
    if (parts.empty())
        return false;
    tKey *key = m_root.get();
    // AddChild returns an existing child, so creating a key twice changes nothing.
    for (const auto &p : parts)
        key = key->AddChild(p);
    return true;
}

bool tRegistry::DeleteKey(const std::string &path)
{
    auto parts = SplitPath(path);
    tKey *key = Find(path);
    // Only a key without subkeys is removed; its values go with it.
    if (!key || !key->children.empty())
        return false;
    parts.pop_back();
    tKey *parent = m_root.get();
    // Walks to the parent again; Find already proved every step exists.
    for (const auto &p : parts)
        parent = parent->Child(p);
    parent->RemoveChild(key);
    return true;
}

std::vector<std::string> tRegistry::SubKeys(const std::string &path) const
{
    std::vector<std::string> names;
    if (const tKey *key = Find(path))
        for (const auto &c : key->children)
            names.push_back(c->name);
    return names;
}

std::vector<std::string> tRegistry::ValueNames(const std::string &path) const
{
    std::vector<std::string> names;
    if (const tKey *key = Find(path))
        for (const auto &v : key->values)
            names.push_back(v.name);
    return names;
}

bool tRegistry::ValueExists(const std::string &path, const std::string &name) const
{
    return ValueType(path, name) != tRegType::None;
}

tRegType tRegistry::ValueType(const std::string &path, const std::string &name) const
{
    tKey *key = Find(path);
    const tValue *v = key ? key->Value(name) : nullptr;
    return v ? v->type : tRegType::None;
}

std::optional<int32_t> tRegistry::ReadInt(const std::string &path, const std::string &name) const
{
    tKey *key = Find(path);
    const tValue *v = key ? key->Value(name) : nullptr;
    if (!v || v->type != tRegType::Dword)
        return std::nullopt;
    return v->number;
}

std::optional<std::string> tRegistry::ReadString(const std::string &path, const std::string &name) const
{
    tKey *key = Find(path);
    const tValue *v = key ? key->Value(name) : nullptr;
    if (!v || v->type != tRegType::String)
        return std::nullopt;
    return v->text;
}

void tRegistry::WriteInt(const std::string &path, const std::string &name, int32_t value)
{
    if (!CreateKey(path))
        return;
    // Find cannot fail after CreateKey succeeded. An invalid path is ignored without a sign.
    tValue &v = Find(path)->SetValue(name);
    v.type = tRegType::Dword;
    v.number = value;
    // A value that was a string before keeps no stale text.
    v.text.clear();
}

void tRegistry::WriteString(const std::string &path, const std::string &name, const std::string &value)
{
    if (!CreateKey(path))
        return;
    tValue &v = Find(path)->SetValue(name);
    v.type = tRegType::String;
    v.text = value;
    v.number = 0;
}

bool tRegistry::DeleteValue(const std::string &path, const std::string &name)
{
    tKey *key = Find(path);
    if (!key)
        return false;
    return key->RemoveValue(name);
}

// Deletes depth-first: subkeys go first, so that DeleteKey's rule of no subkeys holds. SubKeys
// returns a copy, so the removals do not disturb the loop. The result is that of deleting the key
// itself.
bool DeleteRegKeyTree(tRegistry &registry, const std::string &parent, const std::string &name)
{
    // An empty parent makes name the whole path.
    const std::string path = parent.empty() ? name : parent + "\\" + name;
    if (!registry.KeyExists(path))
        return false;
    for (const auto &sub : registry.SubKeys(path))
        DeleteRegKeyTree(registry, path, sub);
    return registry.DeleteKey(path);
}
