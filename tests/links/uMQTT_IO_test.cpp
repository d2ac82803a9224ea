#include "links/uMQTT_IO.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "core/uRoutines.h"
#include "links/uNetBase.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"
#include "tests/support/MosquittoTestBroker.h"
#include "tests/support/TempDir.h"
#include "tests/support/HugeWord.h"
#include "tests/links/LogCapture.h"
#include "tests/links/RecordingNetSink.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr const char *kSender = "kantor";
constexpr const char *kSenderPsw = "Kantor123";
constexpr const char *kReceiver = "vetito";
constexpr const char *kReceiverPsw = "Vetito123";

struct NoPainter final : tTextSlidePainter {
    void Draw(QImage &, const tLiteralBase &, const tCommonProperties &, const std::string &, bool) override {}
    int HighlightPos() const override { return 0; }
    void SetHighlightPos(int) override {}
};

// A receiving PC: what arrives is recorded, and each state is applied to its own settings as the link hub does.
struct ReceiverPc : RecordingNetSink {
    tGlobals globals;
    int commandsRun = 0;
    void OnState(const tNetStateRec &record) override
    {
        ApplyReceivedState(record, globals, nullptr, [this](const tRemoteCommand &) { ++commandsRun; });
        RecordingNetSink::OnState(record);
    }
};

QByteArray PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MqttClient : public ::testing::Test {
protected:
    explicit MqttClient(bool tls = false) : broker(tls) {}

    MosquittoTestBroker broker;
    TempDir dir;
    uint64_t now = 1000;
    tMqttClock clock = [this] { return now; };
    tGlobals senderGlobals;
    NoPainter painter;
    tProjektedFrame frame;
    tProjektion projection{frame, painter, [] { return tProjectionSettings(); }};
    ReceiverPc receiverPc;
    std::vector<std::string> senderErrors, receiverErrors;
    std::vector<size_t> statesAtError; // how many states the receiver had when each of its errors came

    void SetUp() override
    {
        broker.AddSender(kSender, kSenderPsw);
        broker.AddReceiver(kReceiver, kReceiverPsw);
        UseBroker(senderGlobals);
        UseBroker(receiverPc.globals);
        projection.ApplySettings({64, 48});
    }

    virtual void UseBroker(tGlobals &g)
    {
        g.SetMqttHost("127.0.0.1");
        g.SetMqttPort(broker.Port());
        g.SetMqttRecvU(kReceiver);
        g.SetMqttRecvP(tGlobals::ScrambleStr(kReceiverPsw));
        g.SetMqttAdminU(MosquittoTestBroker::kAdmin);
        g.SetMqttAdminP(tGlobals::ScrambleStr(MosquittoTestBroker::kAdminPsw));
    }

    std::unique_ptr<tMQTT_IO> StartSender(const std::string &password = kSenderPsw)
    {
        auto io = std::make_unique<tMQTT_IO>(senderGlobals, clock);
        io->ClientId = 100001;
        io->UserName = kSender;
        io->Password = password;
        io->SetProjection(&projection);
        io->SetErrorReport([this](const std::string &e) { senderErrors.push_back(e); });
        io->Start(tMqttMode::Send);
        return io;
    }

    std::unique_ptr<tMQTT_IO> StartReceiver()
    {
        auto io = std::make_unique<tMQTT_IO>(receiverPc.globals, clock);
        io->ClientId = 100002;
        io->UserName = kSender; // the sender whose projection is shown
        io->SetReceiver(&receiverPc);
        io->SetErrorReport([this](const std::string &e) {
            receiverErrors.push_back(e);
            statesAtError.push_back(receiverPc.states.size());
        });
        io->Start(tMqttMode::Receive);
        return io;
    }

    // Advances the clients' clock and runs their timers once.
    void Step(int ms, std::initializer_list<tMQTT_IO *> clients)
    {
        now += uint64_t(ms);
        for (tMQTT_IO *io : clients)
            io->TimerTick();
    }

    // Waits until the broker holds n retained messages under the sender's topics.
    void WaitForRetained(int n)
    {
        QProcess sub;
        sub.start("mosquitto_sub", {"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-u", kReceiver, "-P",
                                    kReceiverPsw, "-t", "Lumora/kantor/1/#", "--retained-only", "-C",
                                    QString::number(n), "-W", "5"});
        // The event loop runs meanwhile, so the clients' sockets write what they hold.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sub.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(sub.exitCode(), 0) << "the broker did not retain " << n << " messages\n" << broker.Log().toStdString();
    }

    // Publishes bytes retained under one of the sender's topics, as another client of the sender's account.
    void PublishRetained(const std::string &subtopic, const QByteArray &payload)
    {
        const std::string file = dir.write("retained.bin", payload.toStdString());
        ASSERT_EQ(QProcess::execute("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-u",
                                                      kSender, "-P", kSenderPsw, "-t",
                                                      QString::fromStdString("Lumora/kantor/1/" + subtopic), "-r",
                                                      "-f", QString::fromStdString(file)}),
                  0);
    }

    bool Received(const std::string &message) const
    {
        const auto &events = receiverPc.events;
        return std::find(events.begin(), events.end(), message) != events.end();
    }

    // Publishes the sender's state, a text and the blank picture: three retained messages.
    void PublishShow(tMQTT_IO &sender)
    {
        senderGlobals.SetFontName("Liberation Serif");
        projection.CurrentProps().FontName = "Liberation Serif";
        const std::string blank = dir.write("ures.jpg", PngBytes(4, 2).toStdString());
        senderGlobals.SetBlankPicFile(blank);
        tLiteral text;
        text.Name = "Ének";
        text.Lines = {"első sor", "második sor"};
        sender.StateChanged();
        sender.SendText(text, "következő");
        sender.BlankChanged();
    }
};

bool WaitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10000); }

} // namespace

TEST_F(MqttClient, AReceiverStartedLaterShowsTheRetainedProjection)
{
    {
        auto sender = StartSender();
        ASSERT_TRUE(WaitFor([&] { return sender->Connected(); }));
        PublishShow(*sender);
        WaitForRetained(3);
    } // the sender is gone: what arrives now was kept by the broker

    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() >= 3; })) << receiverErrors.size();
    EXPECT_EQ(receiver->BaseTopic(), "Lumora/kantor/1/");
    ASSERT_EQ(receiverPc.states.size(), 1u);
    EXPECT_EQ(receiverPc.states[0].FontName, "Liberation Serif");
    EXPECT_EQ(receiverPc.globals.Profil().FontName, "Liberation Serif"); // applied
    EXPECT_NE(std::find(receiverPc.events.begin(), receiverPc.events.end(),
                        "text [következő] [Ének] [első sor] [második sor]"),
              receiverPc.events.end());
    ASSERT_EQ(receiverPc.pictures.size(), 1u);
    EXPECT_EQ(QImage::fromData(receiverPc.pictures[0]).size(), QSize(4, 2));

    // A slide picture published now arrives at once, with its extension as the reader's hint.
    auto sender = StartSender();
    ASSERT_TRUE(WaitFor([&] { return sender->Connected(); }));
    sender->SendPic(dir.write("kep.png", PngBytes(8, 6).toStdString()));
    ASSERT_TRUE(WaitFor([&] { return receiverPc.pictures.size() == 2; }));
    EXPECT_EQ(QImage::fromData(receiverPc.pictures[1], "png").size(), QSize(8, 6));
    EXPECT_EQ(receiverPc.Messages().back().rfind("pic png ", 0), 0u) << receiverPc.Messages().back();
    EXPECT_TRUE(receiverErrors.empty());
}

// What the operator shows before the sender's session is accepted (the first steps after start-up, or while the
// broker restarts) is published by the session's start: a receiver joining later sees the wall as it is.
TEST_F(MqttClient, AReceiverJoiningAfterTheSendersConnectionSeesTheCurrentSlide)
{
    senderGlobals.SetBlankPicFile(dir.write("ures.png", PngBytes(4, 2).toStdString()));
    auto sender = StartSender();
    projection.Broker = sender.get();
    ASSERT_FALSE(sender->Connected());
    tLiteral text;
    text.Name = "Ének";
    text.Lines = {"első sor"};
    projection.SetCurrentItem(&text);
    projection.SetProjecting(true);
    ASSERT_TRUE(WaitFor([&] { return sender->Connected(); }));
    WaitForRetained(3);
    {
        auto receiver = StartReceiver();
        ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() >= 3; })) << receiverPc.Messages().size();
        EXPECT_TRUE(Received("text [] [Ének] [első sor]"));
        ASSERT_EQ(receiverPc.states.size(), 1u);
        EXPECT_TRUE(receiverPc.states[0].Projecting);
        ASSERT_EQ(receiverPc.pictures.size(), 1u);
        EXPECT_EQ(QImage::fromData(receiverPc.pictures[0]).size(), QSize(4, 2)); // the blank picture
    }

    // The broker restarts and forgets what it kept; a picture goes on the wall while it is down.
    broker.Stop();
    ASSERT_TRUE(WaitFor([&] { return !sender->Connected(); }));
    tKep picture(dir.write("kep.png", PngBytes(8, 6).toStdString()));
    projection.SetCurrentItem(&picture);
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitFor([&] {
        Step(1000, {sender.get()});
        return sender->Connected();
    }));
    WaitForRetained(3);
    receiverPc.events.clear();
    receiverPc.states.clear();
    receiverPc.pictures.clear();
    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() >= 3; })) << receiverPc.Messages().size();
    const std::vector<std::string> messages = receiverPc.Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
        return m.rfind("pic png ", 0) == 0;
    })) << ::testing::PrintToString(messages);
    ASSERT_EQ(receiverPc.pictures.size(), 2u); // the slide and the blank picture
    EXPECT_TRUE(std::any_of(receiverPc.pictures.begin(), receiverPc.pictures.end(),
                            [](const QByteArray &p) { return QImage::fromData(p).size() == QSize(8, 6); }));
    EXPECT_EQ(receiverPc.states.size(), 1u);
    EXPECT_TRUE(senderErrors.empty() || senderErrors.back().rfind("MQTT TcpError: ", 0) == 0);
    projection.Broker = nullptr;
}

// A retained picture over the receiver's cap (32 MiB) lies on the broker before the retained state: it is
// reported with its size and passed by, and the state behind it is shown at once.
TEST_F(MqttClient, ARetainedMessageOverTheCapIsPassedByAndTheStateBehindItShown)
{
    const QByteArray picture = "P.png" + QByteArray(1, '\0') + QByteArray(kMqttDefaultMaxRemaining, 'k');
    PublishRetained("dia", picture);
    tNetStateRec record;
    record.FontName = "Bátor";
    PublishRetained("state", record.Encode());

    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] { return !receiverPc.states.empty(); })) << ::testing::PrintToString(receiverErrors);
    EXPECT_EQ(receiverPc.states[0].FontName, "Bátor");
    const int64_t size = 2 + int64_t(std::string("Lumora/kantor/1/dia").size()) + picture.size();
    EXPECT_EQ(receiverErrors, std::vector<std::string>{MqttTooLargeText(size, kMqttDefaultMaxRemaining)});
    EXPECT_EQ(statesAtError, std::vector<size_t>{0}) << "the picture came first";
    EXPECT_TRUE(receiverPc.pictures.empty());
    EXPECT_TRUE(receiver->Connected());

    // What comes next is read as usual.
    PublishRetained("dia", "P.png" + QByteArray(1, '\0') + PngBytes(8, 6));
    ASSERT_TRUE(WaitFor([&] { return receiverPc.pictures.size() == 1; }));
    EXPECT_EQ(QImage::fromData(receiverPc.pictures[0]).size(), QSize(8, 6));
}

TEST_F(MqttClient, ARetainedStateWithAShutDownCommandDoesNothing)
{
    tNetStateRec record;
    record.FontName = "DejaVu Sans";
    for (uint32_t command : {CmdShutdownPc, CmdCloseProgram + CmdKeepProjectorOn, CmdProjectorOn}) {
        record.Command = command;
        const std::string file = dir.write("state.bin", record.Encode().toStdString());
        ASSERT_EQ(QProcess::execute("mosquitto_pub",
                                    {"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-u", kSender, "-P",
                                     kSenderPsw, "-t", "Lumora/kantor/1/state", "-r", "-f", QString::fromStdString(file)}),
                  0);
        receiverPc.states.clear();
        auto receiver = StartReceiver();
        ASSERT_TRUE(WaitFor([&] { return !receiverPc.states.empty(); })) << command;
        EXPECT_EQ(receiverPc.states[0].Command, 0u) << command;
        EXPECT_EQ(receiverPc.commandsRun, 0) << command;
        EXPECT_EQ(receiverPc.globals.Profil().FontName, "DejaVu Sans") << command; // the display settings still apply
    }
}

TEST_F(MqttClient, APingTimeOutAndABrokerRestartReconnect)
{
    auto sender = StartSender();
    ASSERT_TRUE(WaitFor([&] { return sender->Connected(); }));
    sender->StateChanged();
    WaitForRetained(1);
    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] { return receiverPc.states.size() == 1; }));

    // The broker hangs: a ping after 5 s of silence, no answer within 1 s, a new connection a second later.
    broker.Pause();
    Step(5000, {receiver.get()});
    EXPECT_TRUE(receiver->Connected());
    Step(1000, {receiver.get()});
    EXPECT_FALSE(receiver->Connected());
    broker.Resume();
    Step(1000, {receiver.get()});
    ASSERT_TRUE(WaitFor([&] { return receiverPc.states.size() == 2; })); // subscribed again: the retained state

    // The broker restarts: both notice, a refused attempt while it is down is tried again, and once it is back
    // the sender's next change reaches the receiver.
    broker.Stop();
    ASSERT_TRUE(WaitFor([&] { return !receiver->Connected() && !sender->Connected(); }));
    Step(1000, {receiver.get(), sender.get()});
    ASSERT_TRUE(WaitFor([&] { return !receiverErrors.empty(); }));
    EXPECT_EQ(receiverErrors.back().rfind("MQTT TcpError: ", 0), 0u) << receiverErrors.back();
    EXPECT_FALSE(receiver->Stopped());
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitFor([&] {
        Step(1000, {receiver.get(), sender.get()});
        return receiver->Connected() && sender->Connected();
    }));
    sender->StateChanged(); // a change publishes at once
    ASSERT_TRUE(WaitFor([&] {
        if (receiverPc.states.size() < 3)
            sender->StateChanged(); // until the receiver's subscription has reached the restarted broker
        return receiverPc.states.size() >= 3;
    }));
}

// Half a minute of real time on the real broker, which closes a client that sent nothing for 15 s however much it
// received: a receiver that gets a slide every 2 s keeps its one session by its own pings, and a sender whose
// slides kept its session pings once they stop.
TEST_F(MqttClient, AReceiverGettingASlideEveryTwoSecondsKeepsItsSessionAndAQuietSenderPings)
{
    LogCapture clientLog;
    clock = nullptr; // the clients' own clock: the broker counts real time
    auto sender = StartSender();
    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] {
        return LogCapture::Count("MQTT: Received CONNACK") == 2 && LogCapture::Count("MQTT: Received SUBACK") == 1;
    })) << LogCapture::All();
    QElapsedTimer session;
    session.start();
    tLiteral slide;
    slide.Lines = {"Győzelmet vett Jézus"};
    for (int n = 0; n * 2000 <= 24000; ++n) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.elapsed() >= n * 2000; }, 5000));
        slide.Name = "Dia " + std::to_string(n);
        sender->SendText(slide, "");
        ASSERT_TRUE(WaitFor([&] { return Received("text [] [" + slide.Name + "] [Győzelmet vett Jézus]"); }))
            << slide.Name << "\n" << broker.Log().toStdString();
    }
    // The sender's slides have stopped: its own ping follows within the idle time.
    const auto pingedAfterItsLastSlide = [&] {
        const QByteArray log = broker.Log();
        const qsizetype lastSlide = log.lastIndexOf("Received PUBLISH from 100001");
        return lastSlide >= 0 && log.indexOf("Received PINGREQ from 100001", lastSlide) > lastSlide;
    };
    ASSERT_TRUE(QTest::qWaitFor(pingedAfterItsLastSlide, 10000)) << broker.Log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.elapsed() >= 25000; }, 5000));

    const QByteArray log = broker.Log();
    EXPECT_EQ(log.count(" as 100001 ("), 1) << "one session\n" << log.toStdString();
    EXPECT_EQ(log.count(" as 100002 ("), 1) << "one session\n" << log.toStdString();
    EXPECT_FALSE(log.contains("exceeded timeout")) << log.toStdString();
    EXPECT_TRUE(log.contains("Received PINGREQ from 100002")) << log.toStdString();
    EXPECT_TRUE(receiver->Connected() && sender->Connected());
    EXPECT_TRUE(receiverErrors.empty()) << ::testing::PrintToString(receiverErrors);
}

// The state a sender publishes carries the bold in effect: a slide's own over the profile's.
TEST_F(MqttClient, TheSlidesOwnBoldOverTheProfilesReachesTheReceiver)
{
    auto sender = StartSender();
    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] { return sender->Connected() && receiver->Connected(); }));
    int32_t fontSize = 40;
    for (const bool bold : {true, false}) {
        senderGlobals.SetDefCharAttribs(bold ? 0 : 1); // the profile says otherwise
        tCommonProperties &props = projection.CurrentProps();
        props = ProfileDisplayProperties(senderGlobals.Profil());
        props.FontBold = static_cast<uint8_t>(bold ? tTriState::On : tTriState::Off);
        props.FontSize = ++fontSize; // tells this state from the one before
        sender->StateChanged();
        ASSERT_TRUE(WaitFor([&] { return !receiverPc.states.empty() && receiverPc.states.back().FontSize == fontSize; }));
        EXPECT_EQ(receiverPc.states.back().Bold, bold);
        EXPECT_EQ(receiverPc.globals.GetDefCharAttribs() & 1, bold ? 1 : 0);
    }
}

TEST_F(MqttClient, AWrongPasswordIsReportedAndNotRetried)
{
    // A login test ends through the callback.
    tMQTT_IO io(senderGlobals, clock);
    io.ClientId = 100003;
    io.UserName = kSender;
    std::vector<std::string> finished;
    io.OnFinish = [&] { finished.push_back(io.LastError()); };
    for (const char *password : {"Rossz123", kSenderPsw}) {
        io.Password = password;
        io.Start(tMqttMode::TestLogin);
        ASSERT_TRUE(WaitFor([&] { return io.Stopped(); })) << password;
    }
    EXPECT_EQ(finished, (std::vector<std::string>{"Bejelentkezési hiba: TÉVES ADATOK", ""}));

    // A sender shows it in the error panel and stays stopped.
    auto sender = StartSender("Rossz123");
    ASSERT_TRUE(WaitFor([&] { return sender->Stopped(); }));
    EXPECT_EQ(senderErrors, (std::vector<std::string>{"Bejelentkezési hiba: TÉVES ADATOK"}));
    Step(3000, {sender.get()});
    EXPECT_FALSE(sender->Connected());
    EXPECT_TRUE(sender->Stopped());
}

TEST_F(MqttClient, AUserNameOutsideTheAccountRulesNeverBecomesATopic)
{
    for (const char *name : {"kan/tor", "kantor/#", "kan+tor", "ab", "kantor#"}) {
        receiverErrors.clear();
        tMQTT_IO io(receiverPc.globals, clock);
        io.UserName = name;
        io.SetErrorReport([this](const std::string &e) { receiverErrors.push_back(e); });
        io.Start(tMqttMode::Receive);
        EXPECT_TRUE(io.Stopped()) << name;
        EXPECT_TRUE(io.BaseTopic().empty()) << name;
        EXPECT_EQ(io.LastError().rfind("Hibás felhasználónév: ", 0), 0u) << name;
        EXPECT_EQ(receiverErrors.size(), 1u) << name;
    }
    EXPECT_EQ(tMQTT_IO::CheckUserName("abc"), "Legalább 4 betűből álljon.");
    EXPECT_EQ(tMQTT_IO::CheckUserName(std::string(31, 'a')), "Ne legyen hosszabb 30 betűnél.");
    EXPECT_EQ(tMQTT_IO::CheckUserName("a.b-c_D9"), "");
}

TEST_F(MqttClient, AnAccountOperationAsksTheControlTopicOrTimesOut)
{
    tMQTT_IO io(senderGlobals, clock);
    io.ClientId = 100004;
    std::vector<std::string> finished;
    QByteArray answer;
    io.OnFinish = [&] { finished.push_back(io.LastError()); };
    io.OnSubscribed = [&] { io.SendControl(R"({"commands": [{"command": "listClients"}]})"); };
    io.OnCommandAnswer = [&](const QByteArray &payload) { answer = payload; };
    io.Start(tMqttMode::ListUsers);
    ASSERT_TRUE(WaitFor([&] { return !answer.isEmpty(); }));
    EXPECT_TRUE(answer.contains(R"("clients":["admin","kantor","vetito"])")) << answer.toStdString();
    EXPECT_TRUE(finished.empty());

    // Without an end within 10 s the operation stops with a time-out.
    Step(9990, {&io});
    EXPECT_TRUE(finished.empty());
    Step(20, {&io});
    EXPECT_EQ(finished, (std::vector<std::string>{"Időtúllépés..."}));
    EXPECT_TRUE(io.Stopped());

    // A wrong administration password comes back through the callback.
    senderGlobals.SetMqttAdminP(tGlobals::ScrambleStr("rossz"));
    io.Start(tMqttMode::ListUsers);
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished[1], "Bejelentkezési hiba: TÉVES ADATOK");
}

class MqttClientTls : public MqttClient {
protected:
    MqttClientTls() : MqttClient(true) {}
    void UseBroker(tGlobals &g) override
    {
        MqttClient::UseBroker(g);
        g.SetMqttTls(true);
        g.SetMqttPort(broker.TlsPort());
        g.SetMqttCaFile(broker.CaFile().toStdString());
    }
};

TEST_F(MqttClientTls, TheProjectionTravelsOverTlsAndAnUnknownCaIsRefused)
{
    {
        auto sender = StartSender();
        ASSERT_TRUE(WaitFor([&] { return sender->Connected(); })) << (senderErrors.empty() ? "" : senderErrors[0]);
        PublishShow(*sender);
        WaitForRetained(3);
    }
    auto receiver = StartReceiver();
    ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() >= 3; }));
    EXPECT_EQ(receiverPc.globals.Profil().FontName, "Liberation Serif");

    // A broker whose certificate no trusted CA signed is never talked to.
    senderGlobals.SetMqttCaFile(broker.OtherCaFile().toStdString());
    senderErrors.clear();
    auto sender = StartSender();
    ASSERT_TRUE(WaitFor([&] { return !senderErrors.empty(); }));
    EXPECT_EQ(senderErrors[0].rfind("MQTT TcpError: ", 0), 0u);
    EXPECT_FALSE(sender->Connected());
}

// ---- what a broker sends, byte for byte: a loopback server that speaks for the broker

namespace {

QByteArray PublishPacket(const std::string &topic, const QByteArray &payload, uint8_t qos = 0, uint16_t id = 0)
{
    tMQTT_Message m;
    m.Type = tMQTT_Type::Publish;
    m.QoS = qos;
    m.PacketId = id;
    m.TopicName = topic;
    m.Payload = payload;
    m.CalcRemainingLength();
    return m.Encode();
}

QByteArray IdPacket(tMQTT_Type type, uint16_t id)
{
    tMQTT_Message m;
    m.Type = type;
    m.PacketId = id;
    m.CalcRemainingLength();
    return m.Encode();
}

class MqttClientWire : public ::testing::Test {
protected:
    LogCapture log;
    uint64_t now = 1000;
    tGlobals globals;
    ReceiverPc receiverPc;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray fromClient;
    std::vector<std::string> errors;
    std::unique_ptr<tMQTT_IO> io;

    void SetUp() override { Open(tMqttMode::Receive); }

    // The client started in a mode and logged in; what it sent until then is cleared.
    void Open(tMqttMode mode)
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        globals.SetMqttHost("127.0.0.1");
        globals.SetMqttPort(server.serverPort());
        io = std::make_unique<tMQTT_IO>(globals, [this] { return now; });
        io->UserName = "kantor";
        io->SetReceiver(&receiverPc);
        io->SetErrorReport([this](const std::string &e) { errors.push_back(e); });
        io->Start(mode);
        ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [this] { fromClient += peer->readAll(); });
        ASSERT_TRUE(WaitFor([&] { return fromClient.size() > 0; })); // CONNECT
        Send(QByteArray::fromHex("20020000"));                       // CONNACK accepted
        const char *subscription = mode == tMqttMode::Receive ? "Lumora/kantor/1/#"
                                   : mode == tMqttMode::Send  ? nullptr
                                                              : "$CONTROL/dynamic-security/v1/response";
        if (subscription) {
            ASSERT_TRUE(WaitFor([&] { return fromClient.contains(subscription); }));
        } else {
            ASSERT_TRUE(WaitFor([&] { return LogCapture::Count("MQTT: Received CONNACK") == 1; }));
        }
        fromClient.clear();
    }

    void Send(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
    }

    // Advances the client's clock and runs its timer once.
    void Step(int ms)
    {
        now += uint64_t(ms);
        io->TimerTick();
    }
};

tNetStateRec StateWithFont(const std::string &font)
{
    tNetStateRec r;
    r.FontName = font;
    return r;
}

} // namespace

TEST_F(MqttClientWire, PacketsAreTakenWholeWhateverTheReadsCutThemInto)
{
    // Two packets in one read, both handled.
    Send(PublishPacket("Lumora/kantor/1/state", StateWithFont("Egy").Encode()) +
         PublishPacket("Lumora/kantor/1/dia", "T\rCím\rsor\r\n"));
    ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() == 2; }));
    EXPECT_EQ(receiverPc.Messages()[0], "state Egy");
    EXPECT_EQ(receiverPc.Messages()[1], "text [] [Cím] [sor]");

    // A 2 MB picture in many pieces, handled once when complete.
    const QByteArray picture(2 * 1024 * 1024, 'k');
    const QByteArray packet = PublishPacket("Lumora/kantor/1/dia", "P.png" + QByteArray(1, '\0') + picture);
    for (qsizetype at = 0; at < packet.size(); at += 65536) {
        Send(packet.mid(at, 65536));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([&] { return receiverPc.pictures.size() == 1; }));
    EXPECT_EQ(receiverPc.pictures[0], picture);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiverPc.Messages().size(), 3u);
}

TEST_F(MqttClientWire, PayloadsAreReadByTheirRules)
{
    const QByteArray state = StateWithFont("Kettő").Encode();
    Send(PublishPacket("Lumora/kantor/1/state", state.left(348)));              // too short: ignored
    Send(PublishPacket("Lumora/kantor/1/state", state + QByteArray(51, 'x')));   // 400 bytes: the first 349
    Send(PublishPacket("Lumora/kantor/1/dia", "P.abcdefgXYZ"));                  // 7-byte extension, no zero
    Send(PublishPacket("Lumora/kantor/1/blank", ".png" + QByteArray(1, '\0')));  // nothing after the extension
    Send(PublishPacket("Lumora/kantor/1/dia", "Qvalami"));                       // neither picture nor text
    Send(PublishPacket("Lumora/kantor/1/mas", "T\rx\ry\r\n"));                   // another topic
    Send(PublishPacket("Lumora/kantor/1/dia", ""));                              // empty
    Send(PublishPacket("Lumora/masik/1/dia", "T\rx\ry\r\n"));                    // another sender
    Send(PublishPacket("Lumora/kantor/1/blank", ".gif" + QByteArray(1, '\0') + "GIF89a"));
    ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiverPc.Messages(), (std::vector<std::string>{"state Kettő", "pic  3", "blank gif 6"}));
    EXPECT_EQ(receiverPc.pictures[0], "XYZ");
    EXPECT_TRUE(errors.empty());
}

// A text from the broker with a word, a title and a next line longer than any slide could show: each is cut to
// what a slide could show, as a text from a local link is.
TEST_F(MqttClientWire, AHugeTextIsCutAsALocalLinksIs)
{
    const std::string word = HugeWord(kNetMaxLinesBytes + 1000);
    const std::string payload = "T" + word + "\r" + word + "\r" + word + "\r\n";
    Send(PublishPacket("Lumora/kantor/1/dia", QByteArray::fromStdString(payload)));
    ASSERT_TRUE(WaitFor([&] { return receiverPc.Messages().size() == 1; }));
    const std::string row(CutUtf8View(word, kNetMaxRowBytes));
    EXPECT_EQ(receiverPc.Messages()[0], "text [" + row + "] [" + row + "] [" +
                                            std::string(CutUtf8View(word, kNetMaxLinesBytes)) + "]");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MqttClientWire, AcknowledgementsAndPingsAreAnswered)
{
    Send(PublishPacket("Lumora/kantor/1/state", StateWithFont("Három").Encode(), 1, 0x0102) +
         PublishPacket("Lumora/kantor/1/state", StateWithFont("Négy").Encode(), 2, 0x0304) +
         IdPacket(tMQTT_Type::PubRel, 0x0506) + QByteArray::fromHex("c000"));
    ASSERT_TRUE(WaitFor([&] { return fromClient.size() >= 14; }));
    EXPECT_EQ(fromClient.toHex(), "40020102" "50020304" "70020506" "d000");
    EXPECT_EQ(receiverPc.Messages(), (std::vector<std::string>{"state Három", "state Négy"}));
}

TEST_F(MqttClientWire, ABrokenPacketIsReportedAndDroppedWithoutWaiting)
{
    const struct {
        const char *name;
        QByteArray bytes;
        std::string error;
    } cases[] = {
        {"qos 3", QByteArray::fromHex("3603000174"), "MQTT ERROR: QoS nem lehet 3"},
        {"a fifth length byte", QByteArray::fromHex("30ffffffff7f"), "MQTT ERROR: remaining length mező sérült"},
        {"pingresp with a body", QByteArray::fromHex("d00100"), "MQTT ERROR: hossz nem megfelelő a parancshoz"},
    };
    for (const auto &c : cases) {
        errors.clear();
        Send(c.bytes);
        ASSERT_TRUE(WaitFor([&] { return !errors.empty(); })) << c.name;
        EXPECT_EQ(errors[0], c.error) << c.name;
    }
    // The buffer was dropped: the next packet is read from its start.
    Send(PublishPacket("Lumora/kantor/1/state", StateWithFont("Öt").Encode()));
    ASSERT_TRUE(WaitFor([&] { return !receiverPc.states.empty(); }));
    EXPECT_EQ(receiverPc.states[0].FontName, "Öt");
    EXPECT_TRUE(io->Connected());
}

// The cap (1 MiB here) crossed by one byte, the packets arriving in pieces: the packet at the cap is delivered, the
// one over it is reported with its size and passed by, and in both cases the state behind it is read.
TEST_F(MqttClientWire, APacketOverTheCapIsPassedByAndThePacketBehindItRead)
{
    globals.SetMqttMaxPacketMB(1);
    constexpr int32_t kCap = 1024 * 1024;
    const std::string topic = "Lumora/kantor/1/dia";
    for (const int32_t over : {0, 1, 3 * kCap}) {
        receiverPc.events.clear();
        receiverPc.states.clear();
        receiverPc.pictures.clear();
        errors.clear();
        const int32_t remaining = kCap + over;
        const QByteArray picture(remaining - 2 - qsizetype(topic.size()) - 6, 'k');
        const QByteArray bytes = PublishPacket(topic, "P.png" + QByteArray(1, '\0') + picture) +
                                 PublishPacket("Lumora/kantor/1/state", StateWithFont("Hét").Encode());
        for (qsizetype at = 0; at < bytes.size(); at += 65536) {
            Send(bytes.mid(at, 65536));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(WaitFor([&] { return !receiverPc.states.empty(); })) << over;
        EXPECT_EQ(receiverPc.states[0].FontName, "Hét") << over;
        if (over == 0) {
            EXPECT_TRUE(errors.empty()) << over;
            ASSERT_EQ(receiverPc.pictures.size(), 1u);
            EXPECT_EQ(receiverPc.pictures[0], picture);
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{MqttTooLargeText(remaining, kCap)}) << over;
            EXPECT_TRUE(receiverPc.pictures.empty()) << over;
        }
        EXPECT_TRUE(io->Connected());
    }
}

namespace {

// The broker closes a client that sent nothing for one and a half keep-alive periods (15 s), however much it sent
// to the client meanwhile.
class MqttClientKeepAlive : public MqttClientWire, public ::testing::WithParamInterface<tMqttMode> {
protected:
    void SetUp() override { Open(GetParam()); }

    // A packet from the broker, taken in by the client; then the clock moves on.
    void FromBrokerThenStep(int ms)
    {
        const size_t before = LogCapture::Count("MQTT: Received PUBLISH");
        Send(PublishPacket("Lumora/kantor/1/mas", "x"));
        ASSERT_TRUE(WaitFor([&] { return LogCapture::Count("MQTT: Received PUBLISH") > before; }));
        Step(ms);
    }
    static size_t Pings() { return LogCapture::Count("MQTT: Send PINGREQ"); }
};

} // namespace

// The ping follows the client's own last packet, whatever arrives meanwhile; an answer queued behind what the
// broker still sends (a large retained picture) is waited for while bytes keep coming.
TEST_P(MqttClientKeepAlive, APingFollowsTheClientsOwnLastPacketWhateverArrives)
{
    for (const int ms : {1000, 1000, 1000, 1000, 980})
        ASSERT_NO_FATAL_FAILURE(FromBrokerThenStep(ms));
    EXPECT_EQ(Pings(), 0u);
    Step(20);
    ASSERT_EQ(Pings(), 1u) << "5 s after the login, though a packet came every second";
    ASSERT_TRUE(WaitFor([&] { return fromClient == QByteArray::fromHex("c000"); })) << fromClient.toHex().toStdString();

    // No answer yet, but the broker keeps sending: it lives, and the connection stays.
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(FromBrokerThenStep(800));
    EXPECT_TRUE(io->Connected());
    if (GetParam() == tMqttMode::ListUsers) {
        Send(QByteArray::fromHex("d000")); // an account operation ends within 10 s: answered here
        ASSERT_TRUE(WaitFor([&] { return LogCapture::Count("MQTT: Received PINGRESP") == 1; }));
        Step(1000);
        EXPECT_TRUE(io->Connected());
        return;
    }
    // A download that goes on: 5 s after the first ping the client sends the next, though the first is unanswered.
    for (const int ms : {800, 500, 480})
        ASSERT_NO_FATAL_FAILURE(FromBrokerThenStep(ms));
    EXPECT_EQ(Pings(), 1u);
    Step(20);
    EXPECT_EQ(Pings(), 2u);
    EXPECT_TRUE(io->Connected());
    Send(QByteArray::fromHex("d000d000"));
    ASSERT_TRUE(WaitFor([&] { return LogCapture::Count("MQTT: Received PINGRESP") == 2; }));

    // A broker that stays silent after a ping still costs the connection 1 s later.
    Step(5000);
    EXPECT_EQ(Pings(), 3u);
    Step(980);
    EXPECT_TRUE(io->Connected());
    Step(20);
    EXPECT_FALSE(io->Connected());
}

// A broker that never answers a ping but keeps sending a byte now and then (a message body without end, or junk)
// holds the connection no longer than the largest packet the client takes would need over a slow link, at least
// several keep-alive periods; then the client drops it and connects again, as after any unanswered ping.
struct TrickleCase {
    int32_t capMB;
    int32_t limitMs;
};

class MqttClientTrickle : public MqttClientWire, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(MqttClientTrickle, ABrokerTricklingBytesWithoutAnsweringThePingIsLeft)
{
    globals.SetMqttMaxPacketMB(GetParam().capMB);
    Step(5000);
    ASSERT_EQ(LogCapture::Count("MQTT: Send PINGREQ"), 1u);
    // Each read of the client's socket, counted after the client's own handler has taken the bytes.
    QSslSocket *const socket = io->findChild<QSslSocket *>();
    ASSERT_NE(socket, nullptr);
    int reads = 0;
    QObject::connect(socket, &QSslSocket::readyRead, [&reads] { ++reads; });
    const auto trickle = [&](const QByteArray &bytes) {
        const int before = reads;
        Send(bytes);
        return WaitFor([&] { return reads > before; });
    };
    ASSERT_TRUE(trickle(QByteArray::fromHex("30ffff7f"))); // a PUBLISH of 2 MB whose body comes a byte at a time
    const int trickles = (GetParam().limitMs + 899) / 900;
    for (int i = 1; i <= trickles; ++i) {
        ASSERT_TRUE(trickle("x"));
        Step(900);
        ASSERT_EQ(io->Connected(), i < trickles) << "after " << i * 900 << " ms of trickling";
    }
    EXPECT_GT(LogCapture::Count("MQTT: Send PINGREQ"), 1u) << "the client kept pinging meanwhile";

    Step(1000);
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); })) << "it connects again";
}

INSTANTIATE_TEST_SUITE_P(Caps, MqttClientTrickle,
                         ::testing::Values(TrickleCase{1, 60000}, TrickleCase{16, 134217}),
                         [](const auto &info) { return std::to_string(info.param.capMB) + "MB"; });

INSTANTIATE_TEST_SUITE_P(Modes, MqttClientKeepAlive,
                         ::testing::Values(tMqttMode::Receive, tMqttMode::Send, tMqttMode::ListUsers),
                         [](const auto &info) {
                             switch (info.param) {
                             case tMqttMode::Receive:
                                 return "Receiver";
                             case tMqttMode::Send:
                                 return "Sender";
                             default:
                                 return "AccountOperation";
                             }
                         });
