/*
 * Turns tMQTT_Message fields into MQTT control packets and back. Encode writes the fixed header
 * with RemainingLength as stored, so CalcRemainingLength must run after the fields change. Decode
 * parses one packet from the start of a buffer through tReader, which bounds every field read to
 * the packet body, and sets DecodedSize so a caller can step past the packet, also when it is too
 * large or its body is faulty. Results are tMQTT_Result codes, which MqttResultText turns into
 * messages.
 */
#include "links/uMQTT.h"

#include <algorithm>
#include <climits>

namespace {

// Encode reserves these five bytes up front and then removes the length bytes it does not need.
constexpr int kFixedRoom = 5; // the type byte and room for the longest remaining length

// Indexed by the type nibble of the first byte.
const char *const kTypeNames[16] = {"RESERVED0", "CONNECT",  "CONNACK",     "PUBLISH",  "PUBACK",   "PUBREC",
                                    "PUBREL",    "PUBCOMP",  "SUBSCRIBE",   "SUBACK",   "UNSUBSCRIBE",
                                    "UNSUBACK",  "PINGREQ",  "PINGRESP",    "DISCONNECT", "RESERVED15"};

// The fixed-header flags a type must carry (PUBLISH carries its own).
uint8_t RequiredFlags(tMQTT_Type type)
{
    // The required low nibble of the first byte, which Decode compares and Encode writes.
    switch (type) {
    case tMQTT_Type::PubRel:
    case tMQTT_Type::Subscribe:
    case tMQTT_Type::Unsubscribe:
        return 0x02;
    default:
        return 0;
    }
}

// Types whose remaining length is fixed by the standard; -1 for the others.
int FixedRemaining(tMQTT_Type type)
{
    // Decode rejects these types with Length when the header gives another size;
    // CalcRemainingLength uses the value as the body size.
    switch (type) {
    case tMQTT_Type::ConnAck:
    case tMQTT_Type::PubAck:
    case tMQTT_Type::PubRec:
    case tMQTT_Type::PubRel:
    case tMQTT_Type::PubComp:
    case tMQTT_Type::UnsubAck:
        return 2;
    case tMQTT_Type::PingReq:
    case tMQTT_Type::PingResp:
    case tMQTT_Type::Disconnect:
        return 0;
    default:
        return -1;
    }
}

void PutU16(QByteArray &out, uint16_t v)
{
    // Big-endian: high byte first.
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void PutBytes(QByteArray &out, const char *data, size_t size)
{
    // A two-byte length prefix followed by the bytes themselves.
    PutU16(out, uint16_t(size));
    out.append(data, qsizetype(size));
}

void PutStr(QByteArray &out, const std::string &s) { PutBytes(out, s.data(), s.size()); }

// Reads fields of one packet body and never past its end; a read that would fails and stays failed.
class tReader {
public:
    tReader(const char *data, qsizetype size) : m_p(data), m_end(data + size) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_p >= m_end; }
    qsizetype Left() const { return m_end - m_p; }
    uint8_t Byte()
    {
        if (!Need(1))
            return 0;
        return uint8_t(*m_p++);
    }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        const uint16_t v = uint16_t(uint8_t(m_p[0]) << 8 | uint8_t(m_p[1]));
        m_p += 2;
        return v;
    }
    // A length prefix reaching past the body fails the reader and yields an empty array; the
    // prefix itself is still consumed.
    QByteArray Bytes()
    {
        const uint16_t len = U16();
        if (!Need(len))
            return {};
        QByteArray out(m_p, len);
        m_p += len;
        return out;
    }
    std::string Str()
    {
        const QByteArray b = Bytes();
        return std::string(b.constData(), size_t(b.size()));
    }
    // Consumes all remaining body bytes, possibly none.
    QByteArray Rest()
    {
        QByteArray out(m_p, Left());
        m_p = m_end;
        return out;
    }

private:
    bool Need(qsizetype n)
    {
        // Once false, m_ok stays false, so later reads return 0 or empty and a single Ok() check
        // at the end catches the first failure.
        if (m_ok && Left() >= n)
            return true;
        m_ok = false;
        return false;
    }
    const char *m_p;
    const char *m_end;
    bool m_ok = true;
};

tMQTT_Result DecodeConnect(tReader &r, tMQTT_Message &m)
{
    m.ProtocolName = r.Str();
    m.ProtocolLevel = r.Byte();
    // The fixed fields are read first and checked together; a body too short for them fails as
    // Length.
    const uint8_t flags = r.Byte();
    m.KeepAlive = r.U16();
    if (!r.Ok())
        return tMQTT_Result::Length;
    // E.g. flags 0xC2 give a clean session with a user name and a password.
    m.CleanSession = flags & 0x02;
    m.WillFlag = flags & 0x04;
    m.WillQoS = (flags >> 3) & 0x03;
    m.WillRetain = flags & 0x20;
    m.PasswordFlag = flags & 0x40;
    m.UserNameFlag = flags & 0x80;
    if (m.WillQoS == 3)
        return tMQTT_Result::WillQoS3;
    // A password needs a user name, and will QoS or retain need the will flag.
    if ((m.PasswordFlag && !m.UserNameFlag) || (!m.WillFlag && (m.WillQoS || m.WillRetain)))
        return tMQTT_Result::ConnectFlags;
    m.ClientId = r.Str();
    if (m.WillFlag) {
        m.WillTopic = r.Str();
        m.WillMessage = r.Bytes();
    }
    if (m.UserNameFlag)
        m.UserName = r.Str();
    if (m.PasswordFlag)
        m.Password = r.Str();
    return r.Ok() ? tMQTT_Result::Ok : tMQTT_Result::Length;
}

tMQTT_Result DecodeSubscribe(tReader &r, tMQTT_Message &m, bool withQoS)
{
    m.PacketId = r.U16();
    // Filters are read until the body ends; a filter cut off partway fails the reader and the
    // whole packet as Length.
    while (r.Ok() && !r.AtEnd()) {
        tMQTT_Filter f;
        f.Topic = r.Str();
        if (withQoS) {
            const uint8_t qos = r.Byte();
            if (!r.Ok())
                break;
            // Bits 2..7 must be zero, which leaves 3 as the only value over 2.
            if (qos & 0xFC)
                return tMQTT_Result::ReservedBits;
            if (qos > 2)
                return tMQTT_Result::SubscribeQoS3;
            f.QoS = qos;
        }
        if (r.Ok())
            m.Filters.push_back(std::move(f));
    }
    if (!r.Ok())
        return tMQTT_Result::Length;
    // Only SUBSCRIBE needs a filter; an empty UNSUBSCRIBE passes.
    if (withQoS && m.Filters.empty())
        return tMQTT_Result::NoFilter;
    return tMQTT_Result::Ok;
}

} // namespace

std::string MqttResultText(int code)
{
    switch (static_cast<tMQTT_Result>(code)) {
    case tMQTT_Result::Ok: return "";
    case tMQTT_Result::TooShort: return "MQTT ERROR: puffer túl rövid";
    case tMQTT_Result::ReservedBits: return "MQTT ERROR: reserved bitek hibásak";
    case tMQTT_Result::PublishQoS3: return "MQTT ERROR: QoS nem lehet 3";
    case tMQTT_Result::WillQoS3: return "MQTT ERROR: Will QoS nem lehet 3";
    case tMQTT_Result::RemainingLength: return "MQTT ERROR: remaining length mező sérült";
    case tMQTT_Result::ConnectFlags: return "MQTT ERROR: Connect Flags bitek szabálytalanok";
    case tMQTT_Result::NoFilter: return "MQTT ERROR: SUBSCRIBE legalább 1 filter kell";
    case tMQTT_Result::SubscribeQoS3: return "MQTT ERROR: SUBSCRIBE QoS nem lehet 3";
    case tMQTT_Result::Length: return "MQTT ERROR: hossz nem megfelelő a parancshoz";
    case tMQTT_Result::TooLarge: return "MQTT ERROR: az üzenet túl nagy";
    }
    // Codes outside the enum get the generic text with the number appended.
    return "MQTT ERROR: ??? " + std::to_string(code);
}

std::string MqttTooLargeText(int64_t size, int64_t cap)
{
    return MqttResultText(int(tMQTT_Result::TooLarge)) + " (" + std::to_string(size) + " bájt, legfeljebb " +
           std::to_string(cap) + "), kihagyva";
}

void tMQTT_Message::CalcRemainingLength()
{
    qsizetype len = 0;
    switch (Type) {
    case tMQTT_Type::Connect:
        // Protocol name with its prefix, level, flags and keep-alive, then the client id with its
        // prefix; e.g. a 4-byte name and a 2-byte id give 2+4+1+1+2+2+2 = 14.
        len = 2 + qsizetype(ProtocolName.size()) + 1 + 1 + 2 + 2 + qsizetype(ClientId.size());
        if (WillFlag)
            len += 2 + qsizetype(WillTopic.size()) + 2 + WillMessage.size();
        // A password counts only with a user name, matching what Encode writes.
        if (UserNameFlag) {
            len += 2 + qsizetype(UserName.size());
            if (PasswordFlag)
                len += 2 + qsizetype(Password.size());
        }
        break;
    case tMQTT_Type::Publish:
        // The packet id is counted only for QoS above 0.
        len = 2 + qsizetype(TopicName.size()) + (QoS > 0 ? 2 : 0) + Payload.size();
        break;
    case tMQTT_Type::Subscribe:
    case tMQTT_Type::Unsubscribe:
        len = 2;
        for (const tMQTT_Filter &f : Filters)
            len += 2 + qsizetype(f.Topic.size()) + (Type == tMQTT_Type::Subscribe ? 1 : 0);
        break;
    case tMQTT_Type::SubAck:
        len = 2 + qsizetype(SubAcks.size());
        break;
    default:
        // Reserved and other unlisted types give 0.
        len = FixedRemaining(Type) < 0 ? 0 : FixedRemaining(Type);
        break;
    }
    RemainingLength = int32_t(len);
}

QByteArray tMQTT_Message::Encode() const
{
    // Reserved types encode to an empty array.
    if (Type == tMQTT_Type::Reserved0 || Type == tMQTT_Type::Reserved15)
        return {};
    QByteArray out;
    out.reserve(kFixedRoom + RemainingLength);
    uint8_t flags = RequiredFlags(Type);
    if (Type == tMQTT_Type::Publish)
        flags = uint8_t((Dup ? 0x08 : 0) | (QoS & 3) << 1 | (Retain ? 1 : 0));
    out.append(char(uint8_t(Type) << 4 | flags));
    out.append(kFixedRoom - 1, '\0');

    switch (Type) {
    case tMQTT_Type::Connect: {
        PutStr(out, ProtocolName);
        out.append(char(ProtocolLevel));
        // The password flag and field are written only together with a user name.
        const bool password = UserNameFlag && PasswordFlag;
        uint8_t f = CleanSession ? 0x02 : 0;
        if (WillFlag)
            f |= uint8_t(0x04 | (WillQoS & 3) << 3 | (WillRetain ? 0x20 : 0));
        if (UserNameFlag)
            f |= 0x80;
        if (password)
            f |= 0x40;
        out.append(char(f));
        PutU16(out, KeepAlive);
        PutStr(out, ClientId);
        if (WillFlag) {
            PutStr(out, WillTopic);
            PutBytes(out, WillMessage.constData(), size_t(WillMessage.size()));
        }
        if (UserNameFlag)
            PutStr(out, UserName);
        if (password)
            PutStr(out, Password);
        break;
    }
    case tMQTT_Type::ConnAck:
        out.append(char(SessionPresent ? 1 : 0));
        out.append(char(ReturnCode));
        break;
    case tMQTT_Type::Publish:
        PutStr(out, TopicName);
        if (QoS > 0)
            PutU16(out, PacketId);
        out.append(Payload);
        break;
    case tMQTT_Type::Subscribe:
    case tMQTT_Type::Unsubscribe:
        PutU16(out, PacketId);
        for (const tMQTT_Filter &f : Filters) {
            PutStr(out, f.Topic);
            if (Type == tMQTT_Type::Subscribe)
                out.append(char(f.QoS & 3));
        }
        break;
    case tMQTT_Type::SubAck:
        PutU16(out, PacketId);
        for (uint8_t code : SubAcks)
            out.append(char(code));
        break;
    case tMQTT_Type::PubAck:
    case tMQTT_Type::PubRec:
    case tMQTT_Type::PubRel:
    case tMQTT_Type::PubComp:
    case tMQTT_Type::UnsubAck:
        PutU16(out, PacketId);
        break;
    default:
        break;
    }

    // The remaining length goes into the reserved room, which is then closed up.
    uint8_t length[4];
    int n = 0;
    uint32_t v = uint32_t(RemainingLength);
    // Seven bits per byte, low group first, with the top bit marking that more follow; e.g. 200
    // gives 0xC8 then 0x01, n is 2, and the two unused bytes are removed from index 3.
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        length[n++] = b;
    } while (v && n < 4);
    for (int i = 0; i < n; ++i)
        out[1 + i] = char(length[i]);
    out.remove(1 + n, kFixedRoom - 1 - n);
    return out;
}

tMQTT_Result tMQTT_Message::Decode(const char *data, qsizetype size, int32_t maxRemaining)
{
    // Clears first, so fields not carried by this packet hold no values from an earlier decode.
    Clear();
    if (size <= 0)
        return tMQTT_Result::TooShort;
    const auto first = uint8_t(data[0]);
    Type = static_cast<tMQTT_Type>(first >> 4);
    Dup = first & 0x08;
    QoS = (first >> 1) & 0x03;
    Retain = first & 0x01;
    if (Type == tMQTT_Type::Reserved0 || Type == tMQTT_Type::Reserved15) {
        // Reserved types count the whole buffer as consumed, capped at INT32_MAX, and report Ok
        // without parsing.
        DecodedSize = int32_t(std::min<qsizetype>(size, INT32_MAX));
        return tMQTT_Result::Ok;
    }

    // Flag errors are kept provisional and returned only when the body decodes cleanly, so a body
    // error takes precedence.
    tMQTT_Result provisional = tMQTT_Result::Ok;
    if (Type == tMQTT_Type::Publish) {
        if (QoS == 3)
            provisional = tMQTT_Result::PublishQoS3;
    } else if ((first & 0x0F) != RequiredFlags(Type)) {
        provisional = tMQTT_Result::ReservedBits;
    }

    int64_t remaining = 0;
    int lengthBytes = 0;
    // At most four length bytes: a fourth with the continuation bit fails as RemainingLength, and
    // a buffer ending first fails as TooShort. E.g. 0xC8 0x01 gives 72 + 1 * 128 = 200.
    for (;;) {
        if (lengthBytes == 4)
            return tMQTT_Result::RemainingLength;
        if (1 + lengthBytes >= size)
            return tMQTT_Result::TooShort;
        const auto b = uint8_t(data[1 + lengthBytes]);
        remaining |= int64_t(b & 0x7F) << (7 * lengthBytes);
        ++lengthBytes;
        if (!(b & 0x80))
            break;
    }
    RemainingLength = int32_t(remaining);
    const qsizetype header = 1 + lengthBytes;
    if (remaining > maxRemaining) {
        // Known from the header alone, so that the caller can skip the body without holding it.
        DecodedSize = int32_t(header + remaining);
        return tMQTT_Result::TooLarge;
    }
    // With too few bytes yet, TooShort leaves DecodedSize as Clear set it.
    if (size - header < remaining)
        return tMQTT_Result::TooShort;
    // Set before the body checks, so a Length or field error still tells how far the packet
    // reaches.
    DecodedSize = int32_t(header + remaining);
    if (const int fixed = FixedRemaining(Type); fixed >= 0 && remaining != fixed)
        return tMQTT_Result::Length;

    // The reader sees only this packet's body, so no field can run into a following packet.
    tReader r(data + header, qsizetype(remaining));
    tMQTT_Result result = tMQTT_Result::Ok;
    switch (Type) {
    case tMQTT_Type::Connect:
        result = DecodeConnect(r, *this);
        break;
    case tMQTT_Type::ConnAck: {
        const uint8_t ack = r.Byte();
        SessionPresent = ack & 0x01;
        ReturnCode = r.Byte();
        // Only bit 0 of the acknowledge flags may be set.
        if (ack & 0xFE)
            result = tMQTT_Result::ReservedBits;
        break;
    }
    case tMQTT_Type::Publish:
        TopicName = r.Str();
        // QoS 3 reads no packet id; the provisional result reports it.
        if (QoS == 1 || QoS == 2)
            PacketId = r.U16();
        if (!r.Ok())
            result = tMQTT_Result::Length;
        else
            Payload = r.Rest();
        break;
    case tMQTT_Type::Subscribe:
        result = DecodeSubscribe(r, *this, true);
        break;
    case tMQTT_Type::Unsubscribe:
        result = DecodeSubscribe(r, *this, false);
        break;
    case tMQTT_Type::SubAck: {
        PacketId = r.U16();
        if (!r.Ok()) {
            result = tMQTT_Result::Length;
            break;
        }
        const QByteArray codes = r.Rest();
        SubAcks.assign(codes.begin(), codes.end());
        break;
    }
    case tMQTT_Type::PubAck:
    case tMQTT_Type::PubRec:
    case tMQTT_Type::PubRel:
    case tMQTT_Type::PubComp:
    case tMQTT_Type::UnsubAck:
        // The fixed size check above guarantees exactly two body bytes here.
        PacketId = r.U16();
        break;
    default:
        break;
    }
    return result != tMQTT_Result::Ok ? result : provisional;
}

std::string tMQTT_Message::TypeName() const
{
    // The mask keeps any Type value inside the 16 names.
    return kTypeNames[uint8_t(Type) & 0x0F];
}

std::string tMQTT_Message::ReturnCodeName(uint8_t code)
{
    static const char *const names[] = {"ELFOGADVA",   "PROTOKOLL",         "AZONOSÍTÓ",
                                        "NEM ELÉRHETŐ", "HIBÁS FELHASZNÁLÓ", "TÉVES ADATOK"};
    // Codes 0..5 have names; any other code gets the unknown label with its number.
    return code < 6 ? names[code] : "ISMERETLEN#" + std::to_string(code);
}
