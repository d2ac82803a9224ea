#pragma once
// Sound playback for slides: the one player the main window owns and the property editor borrows for its test.
// The audio itself goes through a small player interface (Qt's decoder and audio output in the program, a fake in
// tests).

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

// The program's player: the file is decoded by Qt's media backend and played on the default audio output, and its
// end is reported once the output has played the last sample.
std::unique_ptr<tSoundPlayer> CreateMediaSoundPlayer();

// Picks Qt's FFmpeg media backend unless the user chose one in QT_MEDIA_BACKEND; call it before any media object
// exists. Its decoder hands out decoded sound only as fast as the player takes it, which keeps a long file from
// being held in memory whole.
void ChooseMediaBackend();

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
