#include "display/uSound.h"

#include "core/uRoutines.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

class tMediaSoundPlayer final : public tSoundPlayer {
public:
    ~tMediaSoundPlayer() override { Close(); }

    void Open(const std::string &fileName) override
    {
        Close();
        m_loaded = false;
        m_player = new QMediaPlayer;
        m_output = new QAudioOutput(m_player);
        m_player->setAudioOutput(m_output);
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia)
                m_loaded = true;
            else if (s == QMediaPlayer::EndOfMedia && OnEnd)
                OnEnd();
        });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player,
                         [this](QMediaPlayer::Error, const QString &text) {
                             if (OnError)
                                 OnError(m_loaded ? tStage::Playing : tStage::Opening, StdStr(text));
                         });
        // Only ever a local file: a name from a song store must not turn into a network address.
        m_player->setSource(QUrl::fromLocalFile(QStr(fileName)));
    }

    void Play() override
    {
        if (m_player)
            m_player->play();
    }

    void Close() override
    {
        if (!m_player)
            return;
        // Close may run inside one of the player's own signals, so the player is deleted later.
        QObject::disconnect(m_player, nullptr, nullptr, nullptr);
        m_player->stop();
        m_player->deleteLater();
        m_player = nullptr;
        m_output = nullptr;
    }

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    bool m_loaded = false;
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
