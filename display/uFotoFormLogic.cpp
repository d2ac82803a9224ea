// What the photo window shows: the slide's photo or a copy of the projection, refreshed when marked dirty.
#include "display/uFotoForm.h"

#include "display/uProjektedForm.h"
#include "display/uProjektedFrame.h"

#include <algorithm>

// E.g. a 1920x1080 picture in an 800x600 client: h = 1080*800/1920 = 450 fits, giving 800x450 at
// 0,75. A 600x800 picture gives h = 1066 > 600, so w = 450 and h = 600 at 175,0. Zero sides count
// as 1 to avoid division by zero, and 64-bit products keep large sizes from overflowing.
QRect FitPicture(QSize pictureSize, QSize clientSize)
{
    const int pw = std::max(1, pictureSize.width());
    const int ph = std::max(1, pictureSize.height());
    const int cw = clientSize.width();
    const int ch = clientSize.height();
    int w = cw;
    int h = static_cast<int>(static_cast<int64_t>(ph) * cw / pw);
    if (h > ch) {
        w = static_cast<int>(static_cast<int64_t>(pw) * ch / ph);
        h = ch;
    }
    return QRect((cw - w) / 2, (ch - h) / 2, w, h);
}

tFotoLogic::tFotoLogic(tSettingsSource settings) : m_settings(std::move(settings)) {}

bool tFotoLogic::SetMode(tFotoMode mode)
{
    m_mode = mode;
    // Forgetting the loaded file makes the next Idle load the photo again, even if the file is
    // unchanged.
    m_loaded.reset();
    m_dirty = true;
    return mode != tFotoMode::Off;
}

bool tFotoLogic::ShowsPhoto() const
{
    // PhotoOrMirror falls back to the mirror when the slide has no file.
    return m_mode == tFotoMode::Photo || (m_mode == tFotoMode::PhotoOrMirror && !m_fotoFile.empty());
}

void tFotoLogic::SetFotoFile(const std::string &file)
{
    m_fotoFile = file;
    if (m_mode == tFotoMode::Photo || m_mode == tFotoMode::PhotoOrMirror)
        m_dirty = true;
}

void tFotoLogic::FrameComposed()
{
    if (m_mode == tFotoMode::Mirror || m_mode == tFotoMode::PhotoOrMirror)
        m_dirty = true;
}

void tFotoLogic::LoadFile(const std::string &file)
{
    tPictureLoad load = LoadPicture(file);
    m_picture = std::move(load.image);
    m_error = std::move(load.error);
}

bool tFotoLogic::Idle()
{
    if (!m_dirty || m_mode == tFotoMode::Off)
        return false;
    m_dirty = false;
    if (ShowsPhoto()) {
        // The same file is already shown, so nothing happens and the last error is kept.
        if (m_fotoFile == m_loaded)
            return false;
        LoadFile(m_fotoFile);
        m_loaded = m_fotoFile;
        return true;
    }
    m_loaded = std::string();
    m_error.clear();
    const tFotoSettings settings = m_settings ? m_settings() : tFotoSettings{};
    if (Projection && Projection->Projecting()) {
        // copy() makes the picture independent of the projection's back buffer.
        m_picture = Projection->Frame().BackBuffer().copy();
        return true;
    }
    if (Projection && Projection->ShowBlankPic() && !settings.BlankPicFile.empty()) {
        LoadFile(settings.BlankPicFile);
        // A blank picture that fails to decode falls through to the blank colour, with its error
        // left in LastError.
        if (!m_picture.isNull())
            return true;
    }
    // A single pixel of the blank colour, which the label's scaled contents stretch over its area.
    m_picture = QImage(1, 1, QImage::Format_RGB32);
    m_picture.fill(ColorOf(settings.BlankColor));
    return true;
}
