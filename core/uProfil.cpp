/*
 * Builds and releases the function-key items, resets profiles to their defaults, clamps a few
 * settings, and makes and checks password check values. MakePasswordCheck derives a hash with
 * Pbkdf2Sha256 from a fresh random salt. It packs the scheme, iteration count, salt and hash into
 * one "$"-separated text. PasswordMatches splits that text back apart, repeats the derivation with
 * the stored salt and iteration count, and compares the two hashes.
 */
#include "core/uProfil.h"

#include "store/uTxTarLib.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>

namespace {

constexpr const char *kCheckScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds for a check value read from the settings file, so a damaged value cannot stall the password prompt.
constexpr int kMaxIterations = 10000000;

QByteArray Bytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// True only for exactly eight hexadecimal digits, e.g. "00A1b2C3". The cast to uint8_t keeps bytes
// above 0x7F from reaching isxdigit as negative values.
bool IsLegacyCheck(const std::string &check)
{
    return check.size() == 8 && std::all_of(check.begin(), check.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
}

} // namespace

tFxxItem MakeFxxItem(tTxBase *item)
{
    if (!item)
        return {};
    // Decided now, not at release: by then the store of a verse may already be gone.
    if (dynamic_cast<tVersszak *>(item))
        return tFxxItem(item, [](tTxBase *) {});
    return tFxxItem(item, FreeItem);
}

tFxxItem CloneFxxItem(const tFxxItem &item)
{
    // The copy that CloneItem makes goes through MakeFxxItem again, so a cloned verse also gets
    // the deleter that frees nothing.
    return item ? MakeFxxItem(CloneItem(item.get())) : tFxxItem();
}

tProfil EmptyProfil()
{
    tProfil p;
    p.AutoResize = p.FxxGrp = p.LstSearch = p.IndentedLst = p.ShowBlankPic = p.UseDblDia = p.AutoSndFwd =
        p.UseSongLst = false;
    p.BkColor = p.TxtColor = p.HiColor = p.BlankColor = 0;
    p.FontSize = p.TitleSize = p.ListSize = p.LeftIndent = p.HintStart = p.HintStop = p.DiaLstSplit = 0;
    p.Spacing100 = p.LstLimit1 = p.LstLimit2 = p.UseLstLimit = p.NDiaLists = p.BgMode = 0;
    p.MaxTransTime = 0;
    p.KottaPerc = p.AkkordPerc = p.StretchMode = 0;
    return p;
}

void SetProfileDefaults(tProfil &profile, const std::string &defaultFont)
{
    tProfil defaults;
    defaults.Name = std::move(profile.Name);
    defaults.LmrFlags = std::move(profile.LmrFlags);
    // Only the general-profile bit is dropped, e.g. 0x3F becomes 0x3E.
    defaults.Flags = profile.Flags & ~ProfilRight::General;
    defaults.FontName = defaultFont;
    defaults.ListName = defaultFont;
    SetDefaultSymbols(defaults.Symbol);
    profile = std::move(defaults); // releases the old function-key items
}

uint32_t ClampTransTime(uint32_t ms)
{
    // e.g. 50 becomes 100, and 3000 becomes 2000.
    return std::clamp(ms, MinTransTime, MaxTransTimeLimit);
}

int32_t ClampDiaLists(int32_t n)
{
    return std::clamp(n, 1, MaxDiaLists);
}

tFontStyles CharAttribsToFontStyles(uint8_t a)
{
    // e.g. 5 (bits 0 and 2) gives bold and underline; bits above 3 are ignored.
    return tFontStyles{bool(a & 1), bool(a & 2), bool(a & 4), bool(a & 8)};
}

std::string Pbkdf2Sha256(const std::string &password, const std::string &salt, int iterations, int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, Bytes(password));
    QByteArray out;
    // Each block is HMAC(salt followed by the block number as four big-endian bytes), XORed with
    // every further HMAC of the previous result. Blocks are appended until length bytes exist, and
    // the surplus is cut off. With kHashBytes only block 1 is made. The one mac, keyed with the
    // password, is reset before each use.
    for (uint32_t block = 1; out.size() < length; ++block) {
        QByteArray u = Bytes(salt);
        u.append(char(block >> 24)).append(char(block >> 16)).append(char(block >> 8)).append(char(block));
        mac.reset();
        mac.addData(u);
        u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length).toStdString();
}

std::string MakePasswordCheck(const std::string &password, int iterations)
{
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const std::string hash = Pbkdf2Sha256(password, salt.toStdString(), iterations, kHashBytes);
    // e.g. "pbkdf2-sha256$100000$" followed by 24 base64 characters of salt, a "$", and 44 of
    // hash.
    return std::string(kCheckScheme) + "$" + std::to_string(iterations) + "$" + salt.toBase64().toStdString() +
           "$" + Bytes(hash).toBase64().toStdString();
}

bool PasswordMatches(const std::string &check, const std::string &password)
{
    if (check.empty())
        return password.empty();
    if (IsLegacyCheck(check)) // written before salted checks existed: the 32-bit keyed checksum
        return VerseChecksum(password) == HexToInt(check);
    const QList<QByteArray> parts = Bytes(check).split('$');
    if (parts.size() != 4 || parts[0] != kCheckScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray hash = QByteArray::fromBase64(parts[3]);
    // The iteration count is bounded before any hashing starts. The stored hash must decode to
    // exactly 32 bytes, so the comparison loop below cannot index past it.
    if (!ok || iterations < 1 || iterations > kMaxIterations || salt.isEmpty() || hash.size() != kHashBytes)
        return false;
    const QByteArray actual = Bytes(Pbkdf2Sha256(password, salt.toStdString(), iterations, kHashBytes));
    // Compare every byte so the time taken does not tell how much matched.
    char diff = 0;
    for (qsizetype i = 0; i < kHashBytes; ++i)
        diff |= char(actual[i] ^ hash[i]);
    return diff == 0;
}

void WipePassword(std::string &password)
{
    // Through a volatile pointer, so the writes are not dropped as dead stores.
    volatile char *p = password.data();
    for (size_t i = 0; i < password.size(); ++i)
        p[i] = '\0';
    password.clear();
}
