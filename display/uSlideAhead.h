#pragma once
// Slides drawn ahead: while one slide is shown, the slides next to it in the list are drawn on a worker thread
// into frames of the projection's size, so that a step to one of them only copies its frame.

#include "display/uProjektedForm.h"
#include "store/uTxTar.h"

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Everything a text slide's frame is drawn from: equal inputs draw equal pixels, so a frame drawn ahead is
// used only for a slide equal in all of them.
struct tAheadSlide {
    std::string Title; // as drawn
    tTxtBuf Lines;
    tCommonProperties Props;
    std::string Footer;
    tProjectionSettings Settings;
    QSize Size;

    bool SameAs(const tAheadSlide &other) const;
};

class tSlideAhead {
public:
    // Makes the worker's own painter, laying text out with these settings.
    using tPainterFactory = std::function<std::unique_ptr<tTextSlidePainter>(const tProjectionSettings &)>;
    explicit tSlideAhead(tPainterFactory factory);
    ~tSlideAhead();
    tSlideAhead(const tSlideAhead &) = delete;
    tSlideAhead &operator=(const tSlideAhead &) = delete;

    // These slides are to be drawn ahead; frames of other slides are forgotten, those already drawn for them kept.
    void DrawAhead(std::vector<tAheadSlide> slides);
    // The frame drawn for a slide equal to this one, or a null image while there is none.
    QImage ReadyFrame(const tAheadSlide &slide) const;
    // Forgets every frame drawn ahead and every one still being drawn (something that shapes frames changed).
    void Drop();
    int ReadyCount() const;
    // Waits until the worker has drawn all it was given (tests and benchmarks).
    void WaitIdle();

private:
    struct tJob {
        tAheadSlide Slide;
        QImage Frame; // null until drawn
    };
    void Run();

    tPainterFactory m_factory;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::shared_ptr<tJob>> m_jobs; // what is wanted now, drawn or not
    std::deque<std::shared_ptr<tJob>> m_queue; // what the worker still has to draw
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_worker; // last: it starts when everything above exists
};
