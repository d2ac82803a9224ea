#pragma once
// Sound playback for slides: the one player the main window owns and the property editor borrows for its test.
// The audio itself goes through a small player interface (QMediaPlayer in the program, a fake in tests).

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One playing sound. Results arrive on the GUI thread through the two callbacks, later or from inside Open and Play
// (a media backend may find a file broken while it is being opened).
class tSoundPlayer {
public:
    enum class tStage { Opening, Playing };
    virtual ~tSoundPlayer() = default;
    // Opens a local file (never a URL) and starts it.
    virtual void Open(const std::string &fileName) = 0;
    virtual void Play() = 0;
    // Stops and releases the open file; no callback follows for it.
    virtual void Close() = 0;

    std::function<void()> OnEnd;
    std::function<void(tStage stage, const std::string &text)> OnError;
};

// The program's player: QMediaPlayer with a QAudioOutput on the default device.
std::unique_ptr<tSoundPlayer> CreateMediaSoundPlayer();

enum class tSoundError : int32_t {
    None = 0,
    NoLibrary = 1,
    NoFile = 2,
    CannotOpen = 3,
    PlayFailed = 4,
    CannotOpenText = 6,
    PlayFailedText = 7,
};

class tDiaSound : public QObject {
    Q_OBJECT
public:
    using tEvent = std::function<void(tDiaSound *sender)>;

    explicit tDiaSound(std::unique_ptr<tSoundPlayer> player);
    ~tDiaSound() override;

    // Stops what plays and starts fileName; failures come back through OnError.
    void Play();
    void Stop();
    std::string ErrorText() const;
    static std::string ErrorText(int32_t code, const std::string &detail);

    std::string FileName;
    tEvent OnEnd;
    tEvent OnError;

    bool Playing() const { return m_playing; }
    tSoundError ErrorCode() const { return m_errorCode; }
    const std::string &LastErrorText() const { return m_errorText; }

private:
    void PlayerEnded();
    void PlayerFailed(tSoundPlayer::tStage stage, const std::string &text);
    void Fail(tSoundError code, const std::string &text);
    void QueueEvent(tEvent tDiaSound::*event);

    std::unique_ptr<tSoundPlayer> m_player;
    bool m_open = false;
    bool m_playing = false;
    tSoundError m_errorCode = tSoundError::None;
    std::string m_errorText;
};
