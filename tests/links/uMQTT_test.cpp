/*
 * Tests the MQTT 3.1.1 codec in tMQTT_Message against fixed byte vectors, in both directions.
 * Encoding goes through a helper that fills in the remaining length and then calls Encode, and
 * results are compared as hex so that a mismatch prints readable bytes. Decoding is checked for
 * every tMQTT_Result code, for a size cap judged from the header alone, for DecodedSize when
 * packets arrive back to back, and for one message object reused across calls. The last test pins
 * the text and name tables used for reporting.
 */
#include "links/uMQTT.h"

#include <gtest/gtest.h>

namespace {

// Spaces in the vectors only group the fields for the reader; each hex string is turned into raw
// bytes before comparing or decoding.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Builds a message of the given type with all other fields at their defaults, so each case sets
// only the fields it tests.
tMQTT_Message Packet(tMQTT_Type type)
{
    tMQTT_Message m;
    m.Type = type;
    return m;
}

// The parameter is taken by value, so CalcRemainingLength can set the length on a copy even when
// the case table holds const messages.
QByteArray Encoded(tMQTT_Message m)
{
    m.CalcRemainingLength();
    return m.Encode();
}

} // namespace

// Byte vectors of MQTT 3.1.1, both ways: what the client sends and what it reads.
TEST(MQTTCodec, EncodesEachPacketAsTheStandardLaysItOut)
{
    tMQTT_Message connect = Packet(tMQTT_Type::Connect);
    connect.CleanSession = true;
    connect.KeepAlive = 10;
    connect.ClientId = "123456";
    connect.UserNameFlag = connect.PasswordFlag = true;
    connect.UserName = "u";
    connect.Password = "p";
    tMQTT_Message noUser = connect;
    // The flags byte drops from c2 to 02 and the remaining length from 0x18 to 0x12, because the
    // two-byte length and one byte of both the user name and the password are left out.
    noUser.UserNameFlag = false; // a password without a user name is not sent
    tMQTT_Message publish = Packet(tMQTT_Type::Publish);
    publish.TopicName = "a/b";
    publish.Retain = true;
    publish.Payload = "xy";
    // The first header byte becomes 3a: type 3 in the high nibble, then Dup 8 plus QoS 1 shifted
    // to 2. Retain is cleared here, and the two-byte packet id 0007 now follows the topic.
    tMQTT_Message publishQoS1 = publish;
    publishQoS1.QoS = 1;
    publishQoS1.PacketId = 7;
    publishQoS1.Retain = false;
    publishQoS1.Dup = true;
    tMQTT_Message subscribe = Packet(tMQTT_Type::Subscribe);
    subscribe.PacketId = 1;
    subscribe.Filters = {{"x/#", 0}};
    tMQTT_Message unsubscribe = Packet(tMQTT_Type::Unsubscribe);
    unsubscribe.PacketId = 2;
    unsubscribe.Filters = {{"x/#", 0}};
    tMQTT_Message suback = Packet(tMQTT_Type::SubAck);
    suback.PacketId = 1;
    // The second return code, 80, is the standard failure code. It is encoded like any other byte.
    suback.SubAcks = {0, 0x80};
    tMQTT_Message connack = Packet(tMQTT_Type::ConnAck);
    connack.SessionPresent = true;
    connack.ReturnCode = 5;
    tMQTT_Message pubrel = Packet(tMQTT_Type::PubRel);
    pubrel.PacketId = 0x1234;

    const struct {
        const char *name;
        tMQTT_Message packet;
        const char *hex;
    } cases[] = {
        {"connect", connect, "1018 00044d515454 04 c2 000a 0006313233343536 000175 000170"},
        {"password without user", noUser, "1012 00044d515454 04 02 000a 0006313233343536"},
        {"publish qos 0 retained", publish, "3107 0003612f62 7879"},
        {"publish qos 1 dup", publishQoS1, "3a09 0003612f62 0007 7879"},
        {"subscribe", subscribe, "8208 0001 0003782f23 00"},
        {"unsubscribe", unsubscribe, "a207 0002 0003782f23"},
        {"suback", suback, "9004 0001 0080"},
        {"connack", connack, "2002 0105"},
        {"pubrel", pubrel, "6202 1234"},
        {"pingreq", Packet(tMQTT_Type::PingReq), "c000"},
        {"pingresp", Packet(tMQTT_Type::PingResp), "d000"},
        {"disconnect", Packet(tMQTT_Type::Disconnect), "e000"},
        {"reserved", Packet(tMQTT_Type::Reserved15), ""},
    };
    // The reserved type has no layout, so an empty encoding is the expected result for it.
    for (const auto &c : cases)
        EXPECT_EQ(Encoded(c.packet).toHex(), Hex(c.hex).toHex()) << c.name;
}

TEST(MQTTCodec, RemainingLengthTakesOneToFourBytes)
{
    // Each value is the largest or smallest remaining length that needs a given number of bytes.
    // 127 fits in seven bits. 128 needs a continuation byte (80 then 01, meaning 0 + 1·128). 16384
    // and 2097152 are 128² and 128³, so they need three and four bytes.
    const struct {
        int remaining;
        const char *hex;
    } cases[] = {{127, "7f"}, {128, "8001"}, {16383, "ff7f"}, {16384, "808001"}, {2097152, "80808001"}};
    for (const auto &c : cases) {
        tMQTT_Message m = Packet(tMQTT_Type::Publish);
        m.TopicName = "t";
        // The topic "t" takes three bytes: a two-byte length and one character. A QoS 0 publish
        // has no packet id, so the payload fills the rest of the remaining length.
        m.Payload = QByteArray(c.remaining - 3, 'x');
        const QByteArray bytes = Encoded(m);
        const qsizetype n = Hex(c.hex).size();
        // The bytes after the single fixed-header byte must be exactly the expected length field.
        EXPECT_EQ(bytes.mid(1, n).toHex(), QByteArray(c.hex)) << c.remaining;
        // Total size is the type byte plus the length field plus the body. For 128 that is 1 + 2 +
        // 128 = 131.
        EXPECT_EQ(bytes.size(), 1 + n + c.remaining);
        tMQTT_Message back;
        ASSERT_EQ(back.Decode(bytes), tMQTT_Result::Ok) << c.remaining;
        EXPECT_EQ(back.Payload, m.Payload);
        EXPECT_EQ(back.DecodedSize, bytes.size());
    }
}

// Every result code, and input cut or damaged anywhere: the decoder reports and never reads past the bytes.
TEST(MQTTCodec, DecodeReportsEveryResultCode)
{
    // Each case is a whole or broken packet and the single result code the decoder must give for
    // it. Some malformed packets are rejected by flag checks before any length check runs.
    const struct {
        const char *name;
        const char *hex;
        tMQTT_Result result;
    } cases[] = {
        {"empty", "", tMQTT_Result::TooShort},
        {"ends inside the length", "3080", tMQTT_Result::TooShort},
        {"no length at all", "30", tMQTT_Result::TooShort},
        {"fewer bytes than announced", "3005 000174", tMQTT_Result::TooShort},
        {"pubrel with flags 0000", "6002 0001", tMQTT_Result::ReservedBits},
        {"pingreq with a flag", "c100", tMQTT_Result::ReservedBits},
        {"connack reserved ack bit", "2002 0200", tMQTT_Result::ReservedBits},
        {"subscribe qos with upper bits", "8206 0001 000178 04", tMQTT_Result::ReservedBits},
        {"publish qos 3", "3603 000174", tMQTT_Result::PublishQoS3},
        {"connect will qos 3", "100c 00044d515454 04 1c 000a 0000", tMQTT_Result::WillQoS3},
        {"fifth length byte", "30 ffffffff01", tMQTT_Result::RemainingLength},
        {"remaining length above the cap", "30 81808010", tMQTT_Result::TooLarge},
        {"password without user name", "100c 00044d515454 04 40 000a 0000", tMQTT_Result::ConnectFlags},
        {"will retain without will", "100c 00044d515454 04 20 000a 0000", tMQTT_Result::ConnectFlags},
        {"will qos without will", "100c 00044d515454 04 08 000a 0000", tMQTT_Result::ConnectFlags},
        {"subscribe without a filter", "8202 0001", tMQTT_Result::NoFilter},
        {"subscribe qos 3", "8206 0001 000178 03", tMQTT_Result::SubscribeQoS3},
        {"pingresp of length 1", "d001 00", tMQTT_Result::Length},
        {"puback of length 3", "4003 000100", tMQTT_Result::Length},
        {"disconnect of length 2", "e002 0000", tMQTT_Result::Length},
        {"publish topic past the packet", "3003 000561", tMQTT_Result::Length},
        {"publish qos 1 without its id", "3203 000174", tMQTT_Result::Length},
        {"connect cut in its name", "1004 00044d51", tMQTT_Result::Length},
        {"connect user name missing", "100c 00044d515454 04 80 000a 0000", tMQTT_Result::Length},
        {"connect will message missing", "100f 00044d515454 04 04 000a 0000 000178", tMQTT_Result::Length},
        {"subscribe filter without qos", "8205 0001 000178", tMQTT_Result::Length},
        {"subscribe filter past the packet", "8205 0001 000978", tMQTT_Result::Length},
        {"suback without id", "9001 00", tMQTT_Result::Length},
        {"unsubscribe filter past the packet", "a205 0001 000978", tMQTT_Result::Length},
        {"publish qos 0, empty payload", "3003 000174", tMQTT_Result::Ok},
        {"reserved type 0", "00ffff", tMQTT_Result::Ok},
    };
    for (const auto &c : cases) {
        // A copy of exactly the given bytes, so a read past them shows under a memory checker.
        const QByteArray bytes = Hex(c.hex);
        std::vector<char> exact(bytes.begin(), bytes.end());
        tMQTT_Message m;
        // Uses the pointer-and-size overload, so the decoder sees only the vector's own storage.
        EXPECT_EQ(m.Decode(exact.data(), qsizetype(exact.size())), c.result) << c.name;
    }
}

// A packet over the cap is known by its header alone, with the size to skip; one at the cap is waited for.
TEST(MQTTCodec, APacketOverTheCapTellsItsSizeFromItsHeader)
{
    tMQTT_Message m;
    // The four length bytes give 1 + 16·128³ = 33554433, one past the default cap, and the decoder
    // rejects this without any body bytes present.
    ASSERT_EQ(m.Decode(Hex("30 81808010"), kMqttDefaultMaxRemaining), tMQTT_Result::TooLarge);
    EXPECT_EQ(m.RemainingLength, kMqttDefaultMaxRemaining + 1);
    // The size to skip is five header bytes (type plus four length bytes) plus the announced body.
    EXPECT_EQ(m.DecodedSize, 5 + kMqttDefaultMaxRemaining + 1);
    // A length exactly at the cap is allowed, so the missing body reads as TooShort and
    // DecodedSize stays 0: nothing is consumed yet.
    ASSERT_EQ(m.Decode(Hex("30 80808010"), kMqttDefaultMaxRemaining), tMQTT_Result::TooShort);
    EXPECT_EQ(m.DecodedSize, 0);
    // With an explicit cap of 4, a body of 5 is too large and DecodedSize is 2 + 5 = 7. A cap of 5
    // in the next call accepts the same bytes.
    ASSERT_EQ(m.Decode(Hex("30 05 000178 7a7a"), 4), tMQTT_Result::TooLarge);
    EXPECT_EQ(m.DecodedSize, 7);
    ASSERT_EQ(m.Decode(Hex("30 05 000178 7a7a"), 5), tMQTT_Result::Ok);
    EXPECT_EQ(m.Payload, "zz");
}

TEST(MQTTCodec, DecodesTheFieldsBack)
{
    tMQTT_Message m;
    // Connect flags c2 set the user name, password and clean-session bits. The fields follow in
    // order: client id, user name, password.
    ASSERT_EQ(m.Decode(Hex("1018 00044d515454 04 c2 000a 0006313233343536 000175 000170")), tMQTT_Result::Ok);
    EXPECT_EQ(m.Type, tMQTT_Type::Connect);
    EXPECT_TRUE(m.CleanSession && m.UserNameFlag && m.PasswordFlag);
    EXPECT_EQ(m.KeepAlive, 10);
    EXPECT_EQ(m.ClientId, "123456");
    EXPECT_EQ(m.UserName, "u");
    EXPECT_EQ(m.Password, "p");

    // Header 3b carries Dup, QoS 1 and Retain. The payload ends in a zero byte, which must come
    // back intact.
    ASSERT_EQ(m.Decode(Hex("3b0a 0003612f62 0009 787900")), tMQTT_Result::Ok);
    EXPECT_TRUE(m.Dup && m.Retain);
    EXPECT_EQ(m.QoS, 1);
    EXPECT_EQ(m.TopicName, "a/b");
    EXPECT_EQ(m.PacketId, 9);
    EXPECT_EQ(m.Payload, Hex("787900"));

    // At QoS 0 no packet id is read, so it stays 0 and the empty body after the topic gives an
    // empty payload.
    ASSERT_EQ(m.Decode(Hex("3003 000174")), tMQTT_Result::Ok);
    EXPECT_EQ(m.PacketId, 0);
    EXPECT_TRUE(m.Payload.isEmpty());

    // Packet ids are big-endian, so 0100 decodes to 256.
    ASSERT_EQ(m.Decode(Hex("9004 0100 0080")), tMQTT_Result::Ok);
    EXPECT_EQ(m.PacketId, 0x100);
    EXPECT_EQ(m.SubAcks, (tMQTT_SubAcks{0, 0x80}));

    // Two filters, each with its own QoS byte, come back in order from one subscribe body.
    ASSERT_EQ(m.Decode(Hex("820c 0001 000178 01 0003782f23 02")), tMQTT_Result::Ok);
    EXPECT_EQ(m.Filters, (tMQTT_Filter_Array{{"x", 1}, {"x/#", 2}}));

    // The first byte's low bit is the session-present flag. The second byte is the return code.
    ASSERT_EQ(m.Decode(Hex("2002 0100")), tMQTT_Result::Ok);
    EXPECT_TRUE(m.SessionPresent);
    EXPECT_EQ(m.ReturnCode, 0);
}

TEST(MQTTCodec, TwoPacketsTogetherDecodeTheFirstWithItsSize)
{
    tMQTT_Message m;
    // A publish of 5 bytes followed by a two-byte pingresp in one buffer. Only the first packet is
    // decoded per call.
    const QByteArray both = Hex("3003 000174 d000");
    ASSERT_EQ(m.Decode(both), tMQTT_Result::Ok);
    EXPECT_EQ(m.Type, tMQTT_Type::Publish);
    EXPECT_EQ(m.DecodedSize, 5);
    // DecodedSize is the offset where the next packet starts.
    ASSERT_EQ(m.Decode(both.mid(m.DecodedSize)), tMQTT_Result::Ok);
    EXPECT_EQ(m.Type, tMQTT_Type::PingResp);
}

TEST(MQTTCodec, DecodeStartsFromAClearPacket)
{
    tMQTT_Message m;
    // A retained publish with a topic and payload is decoded first, so any field not cleared by
    // the next Decode would still show.
    ASSERT_EQ(m.Decode(Hex("3105 000174 7879")), tMQTT_Result::Ok);
    ASSERT_EQ(m.Decode(Hex("c000")), tMQTT_Result::Ok);
    EXPECT_FALSE(m.Retain);
    EXPECT_TRUE(m.TopicName.empty() && m.Payload.isEmpty());
    // Protocol name and level return to their defaults, not to empty values.
    EXPECT_EQ(m.ProtocolName, "MQTT");
    EXPECT_EQ(m.ProtocolLevel, 4);
}

TEST(MQTTCodec, NamesAndTexts)
{
    const char *texts[] = {"",
                           "MQTT ERROR: puffer túl rövid",
                           "MQTT ERROR: reserved bitek hibásak",
                           "MQTT ERROR: QoS nem lehet 3",
                           "MQTT ERROR: Will QoS nem lehet 3",
                           "MQTT ERROR: remaining length mező sérült",
                           "MQTT ERROR: Connect Flags bitek szabálytalanok",
                           "MQTT ERROR: SUBSCRIBE legalább 1 filter kell",
                           "MQTT ERROR: SUBSCRIBE QoS nem lehet 3",
                           "MQTT ERROR: hossz nem megfelelő a parancshoz",
                           "MQTT ERROR: az üzenet túl nagy"};
    // Codes 0 to 10 each have their own fixed text, and index 0 is the empty text.
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(MqttResultText(code), texts[code]);
    // The too-large text adds the announced size and the cap to the base text of code 10.
    EXPECT_EQ(MqttTooLargeText(33554433, 33554432),
              "MQTT ERROR: az üzenet túl nagy (33554433 bájt, legfeljebb 33554432), kihagyva");
    // A code outside the table is reported with its number.
    EXPECT_EQ(MqttResultText(12), "MQTT ERROR: ??? 12");

    const char *names[] = {"ELFOGADVA", "PROTOKOLL", "AZONOSÍTÓ", "NEM ELÉRHETŐ", "HIBÁS FELHASZNÁLÓ", "TÉVES ADATOK"};
    for (uint8_t code = 0; code <= 5; ++code)
        EXPECT_EQ(tMQTT_Message::ReturnCodeName(code), names[code]);
    // Return codes past 5 get a generic name with the number appended.
    EXPECT_EQ(tMQTT_Message::ReturnCodeName(6), "ISMERETLEN#6");

    const char *types[] = {"RESERVED0", "CONNECT", "CONNACK", "PUBLISH", "PUBACK", "PUBREC", "PUBREL", "PUBCOMP",
                           "SUBSCRIBE", "SUBACK", "UNSUBSCRIBE", "UNSUBACK", "PINGREQ", "PINGRESP", "DISCONNECT",
                           "RESERVED15"};
    // Every 4-bit type value, reserved ones included, has a name.
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(Packet(static_cast<tMQTT_Type>(t)).TypeName(), types[t]);
    // A string with an embedded zero byte must survive the round trip through a buffer at its full
    // length of three.
    EXPECT_EQ(tMQTT_Message::BufToStr(tMQTT_Message::StrToBuf(std::string("a\0b", 3))), std::string("a\0b", 3));
}
