#include "display/uSound.h"

#include "core/uRoutines.h"

#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Decoded sound on its way to the audio output: the decoder appends, the output reads, and what it read is dropped.
class tPcmQueue final : public QIODevice {
public:
    tPcmQueue() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return Buffered() + QIODevice::bytesAvailable(); }
    // The output drains the stream at the end rather than waiting for more.
    bool atEnd() const override { return m_finished && Buffered() == 0; }

    qint64 Buffered() const { return m_data.size() - m_read; }
    bool Finished() const { return m_finished; }
    void Finish() { m_finished = true; }
    void Append(const char *data, qint64 size)
    {
        if (m_read > 65536 && m_read * 2 > m_data.size()) {
            m_data.remove(0, m_read);
            m_read = 0;
        }
        m_data.append(data, size);
        emit readyRead();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, Buffered());
        std::memcpy(data, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
    bool m_finished = false;
};

std::string OutputErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError: return "a hangkimenet nem nyitható meg";
    case QAudio::IOError: return "a hangkimenetre nem írható";
    default: return "a hangkimenet leállt";
    }
}

// Qt's media player cuts the end of a sound off (or, for a short one, plays nothing) and reports the end too early
// or seconds late, depending on the backend. So the file is only opened by a media player, which says at once
// whether it can be played; then it is decoded and fed to an audio output here, and the end is the moment the
// output reports its last sample played.
class tMediaSoundPlayer final : public tSoundPlayer {
public:
    tMediaSoundPlayer()
    {
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { Tick(); });
    }
    ~tMediaSoundPlayer() override { Close(); }

    void Open(const std::string &fileName) override
    {
        Close();
        m_fileName = QStr(fileName);
        m_probe = new QMediaPlayer;
        QObject::connect(m_probe, &QMediaPlayer::errorOccurred, m_probe,
                         [this](QMediaPlayer::Error, const QString &text) { Failed(tStage::Opening, StdStr(text)); });
        QObject::connect(m_probe, &QMediaPlayer::mediaStatusChanged, m_probe, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::LoadedMedia)
                Opened();
            else if (s == QMediaPlayer::InvalidMedia)
                Failed(tStage::Opening, StdStr(m_probe->errorString()));
        });
        SetSource(m_probe, [this](const QUrl &url) { m_probe->setSource(url); });
    }

    void Play() override
    {
        m_play = true;
        Pump();
    }

    void Close() override
    {
        // Close may run inside a signal of any of these, so they are deleted later.
        m_tick.stop();
        ReleaseProbe();
        if (m_decoder) {
            QObject::disconnect(m_decoder, nullptr, nullptr, nullptr);
            m_decoder->stop();
            m_decoder->deleteLater();
            m_decoder = nullptr;
        }
        if (m_sink) {
            QObject::disconnect(m_sink, nullptr, nullptr, nullptr);
            m_sink->stop();
            // Qt's PulseAudio output can still be called back by the sound server for the stream it has just
            // closed, which crashed when it was deleted at once: it goes (with the queue) once that is surely over.
            QTimer::singleShot(kOutputLinger, m_sink, &QObject::deleteLater);
        } else if (m_queue) {
            m_queue->deleteLater();
        }
        m_sink = nullptr;
        m_queue = nullptr;
        m_format = QAudioFormat();
        m_play = m_decoderDone = false;
        m_bytes = 0;
        m_allRead.reset();
    }

private:
    using tClock = std::chrono::steady_clock;
    static constexpr int kAheadMs = 10000;  // decoded sound kept ready at most
    static constexpr int kStartMs = 200;    // decoded before the output starts, unless the sound is shorter
    static constexpr int kPlayingTickMs = 20;
    static constexpr int kEndingTickMs = 5; // how closely the end is watched once all sound is handed over
    static constexpr auto kEndGrace = std::chrono::seconds(2);
    static constexpr auto kDecoderPatience = std::chrono::seconds(5);
    static constexpr auto kOutputLinger = std::chrono::seconds(5);

    // The media backend opens the file by a name of our making, /proc/self/fd/N, N being a descriptor opened here:
    // only ever a local file (a name from a song store must not turn into a network address), a name with accents
    // opens too (the FFmpeg backend's own opening of such a name fails), and a FIFO or a device is refused before
    // anything waits on it. Not handed over as a device: Qt 6.4's FFmpeg backend never frees the reading context
    // it makes for one, tens of kB every sound.
    bool SetSource(QObject *reader, const std::function<void(const QUrl &)> &set)
    {
        const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            Failed(tStage::Opening, std::strerror(errno));
            return false;
        }
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            Failed(tStage::Opening, "nem szabályos fájl");
            return false;
        }
        // The reader owns the descriptor, so the name stays valid for as long as its backend may open it.
        auto *file = new QFile(reader);
        if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            Failed(tStage::Opening, StdStr(file->errorString()));
            return false;
        }
        set(QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(fd)));
        return true;
    }

    void ReleaseProbe()
    {
        if (!m_probe)
            return;
        QObject::disconnect(m_probe, nullptr, nullptr, nullptr);
        m_probe->deleteLater();
        m_probe = nullptr;
    }

    // The file can be read: decoding starts.
    void Opened()
    {
        const bool hasAudio = m_probe->hasAudio();
        ReleaseProbe();
        if (!hasAudio) {
            Failed(tStage::Opening, "nincs benne hang");
            return;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            Failed(tStage::Playing, "nincs hangkimenet");
            return;
        }
        m_device = device;
        m_queue = new tPcmQueue;
        // Decoded as the file holds it: the sound server converts it for the device, a mono sound at full level
        // on every speaker.
        m_decoder = new QAudioDecoder;
        QObject::connect(m_decoder, &QAudioDecoder::bufferReady, m_decoder, [this] { Pump(); });
        QObject::connect(m_decoder, &QAudioDecoder::finished, m_decoder, [this] {
            m_decoderDone = true;
            Pump();
        });
        QObject::connect(m_decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), m_decoder,
                         [this](QAudioDecoder::Error) {
                             Failed(m_sink ? tStage::Playing : tStage::Opening, StdStr(m_decoder->errorString()));
                         });
        if (!SetSource(m_decoder, [this](const QUrl &url) { m_decoder->setSource(url); }))
            return;
        m_decoder->start();
        m_lastDecoded = tClock::now();
        m_tick.start(kPlayingTickMs);
    }

    // Moves decoded sound into the queue, up to kAheadMs ahead of the output (the decoder waits meanwhile),
    // and starts the output once enough is there.
    void Pump()
    {
        if (!m_queue || m_pumping)
            return;
        m_pumping = true;
        while (m_decoder && m_decoder->bufferAvailable() &&
               (!m_format.isValid() || m_queue->Buffered() < m_format.bytesForDuration(kAheadMs * 1000))) {
            const QAudioBuffer buffer = m_decoder->read();
            if (!buffer.isValid())
                break;
            if (!m_format.isValid())
                m_format = buffer.format();
            m_bytes += buffer.byteCount();
            m_lastDecoded = tClock::now();
            m_queue->Append(buffer.constData<char>(), buffer.byteCount());
        }
        m_pumping = false;
        if (!m_decoder)
            return; // closed meanwhile
        if (m_decoderDone && !m_decoder->bufferAvailable())
            m_queue->Finish();
        if (!m_sink && m_play && m_format.isValid() &&
            (m_queue->Finished() || m_queue->Buffered() >= m_format.bytesForDuration(kStartMs * 1000)))
            StartOutput();
    }

    void StartOutput()
    {
        m_sink = new QAudioSink(m_device, m_format);
        m_queue->setParent(m_sink);
        QObject::connect(m_sink, &QAudioSink::stateChanged, m_sink, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
                Failed(tStage::Playing, OutputErrorText(m_sink->error()));
        });
        m_sink->start(m_queue);
    }

    // The end: the output has played everything decoded. Its own count of played time says when; should it stop
    // counting, the sound is taken as ended a little after the output could have played it all.
    void Tick()
    {
        Pump();
        const tClock::time_point now = tClock::now();
        // A decoder that can read the file but not its sound neither delivers nor fails.
        if (!m_decoderDone && m_queue->Buffered() == 0 && now >= m_lastDecoded + kDecoderPatience) {
            Failed(m_sink ? tStage::Playing : tStage::Opening, "a hang nem dekódolható");
            return;
        }
        if (m_queue->Finished() && !m_format.isValid()) {
            Ended(); // a sound of no length
            return;
        }
        if (!m_sink || !m_queue->atEnd())
            return;
        if (!m_allRead) {
            m_allRead = now;
            m_tick.start(kEndingTickMs);
        }
        const qint64 soundUs = m_format.durationForBytes(m_bytes);
        const auto bufferedUs = std::chrono::microseconds(m_format.durationForBytes(m_sink->bufferSize()));
        if (m_sink->processedUSecs() >= soundUs || now >= *m_allRead + bufferedUs + kEndGrace)
            Ended();
    }

    void Ended()
    {
        m_tick.stop();
        if (OnEnd)
            OnEnd();
    }

    void Failed(tStage stage, const std::string &text)
    {
        m_tick.stop();
        if (OnError)
            OnError(stage, text);
    }

    QString m_fileName;
    QAudioDevice m_device;
    QAudioFormat m_format; // as decoded; set by the first buffer
    QMediaPlayer *m_probe = nullptr;
    QAudioDecoder *m_decoder = nullptr;
    tPcmQueue *m_queue = nullptr;
    QAudioSink *m_sink = nullptr;
    QTimer m_tick;
    bool m_play = false;
    bool m_decoderDone = false;
    bool m_pumping = false;
    qint64 m_bytes = 0; // decoded in all
    tClock::time_point m_lastDecoded;
    std::optional<tClock::time_point> m_allRead;
};

bool IsPlayableFile(const std::string &fileName)
{
    if (fileName.empty())
        return false;
    const QFileInfo info(QStr(fileName));
    return info.exists() && info.isFile();
}

} // namespace

std::unique_ptr<tSoundPlayer> CreateMediaSoundPlayer()
{
    return std::make_unique<tMediaSoundPlayer>();
}

void ChooseMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

tDiaSound::tDiaSound(std::unique_ptr<tSoundPlayer> player)
    : m_player(std::move(player))
{
    m_player->OnEnd = [this] { PlayerEnded(); };
    m_player->OnError = [this](tSoundPlayer::tStage stage, const std::string &text) { PlayerFailed(stage, text); };
}

tDiaSound::~tDiaSound()
{
    Stop();
}

void tDiaSound::Play()
{
    Stop();
    m_errorCode = tSoundError::None;
    if (!IsPlayableFile(FileName)) {
        Fail(tSoundError::NoFile, "");
        return;
    }
    // Open before the call: a backend may report a failure from inside it, and that failure is this file's.
    m_open = true;
    m_player->Open(FileName);
    if (m_open)
        m_player->Play();
    m_playing = m_open;
}

void tDiaSound::Stop()
{
    m_playing = false;
    if (m_open) {
        m_player->Close();
        m_open = false;
    }
    m_errorCode = tSoundError::None;
}

std::string tDiaSound::ErrorText() const
{
    return ErrorText(static_cast<int32_t>(m_errorCode), m_errorText);
}

std::string tDiaSound::ErrorText(int32_t code, const std::string &detail)
{
    switch (code) {
    case 0: return "Minden rendben, nincs hiba.";
    case 1: return "Hanglejátszó könyvtárak nem tölthetők be!";
    case 2: return "Nincs ilyen hangfájl!";
    case 3: return "A hangfájl nem nyitható meg!";
    case 4: return "Lejátszási hiba!";
    case 6: return "A hangfájl nem nyitható meg! (" + detail + ")";
    case 7: return "Lejátszási hiba! (" + detail + ")";
    default: return "Ismeretlen hang-hiba!";
    }
}

void tDiaSound::PlayerEnded()
{
    if (!m_open)
        return;
    Stop();
    QueueEvent(&tDiaSound::OnEnd);
}

void tDiaSound::PlayerFailed(tSoundPlayer::tStage stage, const std::string &text)
{
    if (!m_open)
        return;
    // The first failure is final: the file is released so nothing more comes from it.
    m_player->Close();
    m_open = false;
    Fail(stage == tSoundPlayer::tStage::Opening ? tSoundError::CannotOpenText : tSoundError::PlayFailedText, text);
}

void tDiaSound::Fail(tSoundError code, const std::string &text)
{
    m_errorCode = code;
    m_errorText = text;
    QueueEvent(&tDiaSound::OnError);
}

void tDiaSound::QueueEvent(tEvent tDiaSound::*event)
{
    m_playing = false;
    // The handler is looked up when the call runs: one assigned or removed in between is what counts.
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            const tEvent handler = this->*event;
            if (handler)
                handler(this);
        },
        Qt::QueuedConnection);
}
