#pragma once
// One MQTT 3.1.1 control packet: the fields of all fourteen packet types, turned into bytes and read back.
// Decoding checks every field against the bytes given and reports a result code instead of reading past them.

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

using tMQTT_Buffer = QByteArray;

struct tMQTT_Filter {
    std::string Topic;
    uint8_t QoS = 0;
    bool operator==(const tMQTT_Filter &) const = default;
};
using tMQTT_Filter_Array = std::vector<tMQTT_Filter>;
using tMQTT_SubAcks = std::vector<uint8_t>;

enum class tMQTT_Type : uint8_t {
    Reserved0 = 0,
    Connect = 1,
    ConnAck = 2,
    Publish = 3,
    PubAck = 4,
    PubRec = 5,
    PubRel = 6,
    PubComp = 7,
    Subscribe = 8,
    SubAck = 9,
    Unsubscribe = 10,
    UnsubAck = 11,
    PingReq = 12,
    PingResp = 13,
    Disconnect = 14,
    Reserved15 = 15,
};

// What Decode found; the numbers are the ones the broker client reports.
enum class tMQTT_Result : int {
    Ok = 0,
    TooShort = 1,
    ReservedBits = 2,
    PublishQoS3 = 3,
    WillQoS3 = 4,
    RemainingLength = 5,
    ConnectFlags = 6,
    NoFilter = 7,
    SubscribeQoS3 = 8,
    Length = 9,
    // A whole packet whose remaining length is above the cap: its header is read, its body is to be skipped.
    TooLarge = 10,
};
// The report text of a result code ("MQTT ERROR: ..."); empty for 0.
std::string MqttResultText(int code);
// The report of a packet over the cap, with its size and the cap.
std::string MqttTooLargeText(int64_t size, int64_t cap);

// The largest remaining length a packet may announce unless a setting says otherwise: a broker must not make the
// client wait for, or allocate, gigabytes.
constexpr int32_t kMqttDefaultMaxRemaining = 32 * 1024 * 1024;

class tMQTT_Message {
public:
    // An empty packet with protocol name "MQTT" and level 4.
    tMQTT_Message() = default;
    void Clear() { *this = tMQTT_Message(); }

    // The remaining length of the current type from the fields; call it after filling them, before Encode.
    void CalcRemainingLength();
    // The complete packet; no bytes for a reserved type.
    QByteArray Encode() const;
    // Clears the packet and fills it from the first packet in the bytes. A remaining length above maxRemaining
    // gives TooLarge with RemainingLength and DecodedSize set, as soon as the length field is read.
    tMQTT_Result Decode(const char *data, qsizetype size, int32_t maxRemaining = kMqttDefaultMaxRemaining);
    tMQTT_Result Decode(const QByteArray &bytes, int32_t maxRemaining = kMqttDefaultMaxRemaining)
    {
        return Decode(bytes.constData(), bytes.size(), maxRemaining);
    }

    std::string TypeName() const;
    // The Hungarian name of a CONNACK return code.
    static std::string ReturnCodeName(uint8_t code);
    static tMQTT_Buffer StrToBuf(const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); }
    static std::string BufToStr(const tMQTT_Buffer &buf) { return std::string(buf.constData(), size_t(buf.size())); }

    // fixed header
    tMQTT_Type Type = tMQTT_Type::Reserved0;
    uint8_t QoS = 0;
    bool Dup = false;
    bool Retain = false;
    // CONNECT
    std::string ProtocolName = "MQTT";
    uint8_t ProtocolLevel = 4;
    bool CleanSession = false;
    bool WillFlag = false;
    uint8_t WillQoS = 0;
    bool WillRetain = false;
    std::string WillTopic;
    tMQTT_Buffer WillMessage;
    bool UserNameFlag = false;
    std::string UserName;
    bool PasswordFlag = false;
    std::string Password;
    uint16_t KeepAlive = 0;
    std::string ClientId;
    // CONNACK
    bool SessionPresent = false;
    uint8_t ReturnCode = 0;
    // PUBLISH
    std::string TopicName;
    uint16_t PacketId = 0;
    tMQTT_Buffer Payload;
    // SUBSCRIBE, UNSUBSCRIBE, SUBACK
    tMQTT_Filter_Array Filters;
    tMQTT_SubAcks SubAcks;
    int32_t RemainingLength = 0;
    // 1 + the length field's bytes + the remaining length, after Decode.
    int32_t DecodedSize = 0;
};
