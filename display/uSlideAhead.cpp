#include "display/uSlideAhead.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

bool tAheadSlide::SameAs(const tAheadSlide &o) const
{
    const tProjectionSettings &a = Settings;
    const tProjectionSettings &b = o.Settings;
    // The settings a text slide's drawing reads.
    const bool sameSettings = a.HideTitle == b.HideTitle && a.DefCharAttribs == b.DefCharAttribs &&
                              a.AutoResize == b.AutoResize && a.AkkordOn == b.AkkordOn && a.KottaOn == b.KottaOn &&
                              a.InverzKotta == b.InverzKotta && a.KottaPerc == b.KottaPerc &&
                              a.AkkordPerc == b.AkkordPerc;
    return sameSettings && Size == o.Size && Title == o.Title && Lines == o.Lines &&
           Props == o.Props && Footer == o.Footer;
}

tSlideAhead::tSlideAhead(tPainterFactory factory) : m_factory(std::move(factory)), m_worker([this] { Run(); }) {}

tSlideAhead::~tSlideAhead()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

void tSlideAhead::DrawAhead(std::vector<tAheadSlide> slides)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::shared_ptr<tJob>> jobs;
        m_queue.clear();
        for (tAheadSlide &slide : slides) {
            const auto same = [&](const auto &job) { return job->Slide.SameAs(slide); };
            // Both neighbours may be the same slide (a refrain between verses): one frame serves both.
            if (std::any_of(jobs.begin(), jobs.end(), same))
                continue;
            const auto known = std::find_if(m_jobs.begin(), m_jobs.end(), same);
            if (known != m_jobs.end()) {
                jobs.push_back(*known);
                if ((*known)->Frame.isNull())
                    m_queue.push_back(*known); // being drawn or still waiting: drawn at most once more
                continue;
            }
            jobs.push_back(std::make_shared<tJob>(tJob{std::move(slide), {}}));
            m_queue.push_back(jobs.back());
        }
        m_jobs = std::move(jobs);
    }
    m_wake.notify_all();
}

QImage tSlideAhead::ReadyFrame(const tAheadSlide &slide) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto &job : m_jobs)
        if (!job->Frame.isNull() && job->Slide.SameAs(slide))
            return job->Frame;
    return {};
}

void tSlideAhead::Drop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.clear();
    m_queue.clear();
}

int tSlideAhead::ReadyCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return !job->Frame.isNull(); }));
}

void tSlideAhead::WaitIdle()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [this] { return m_queue.empty() && !m_busy; });
}

void tSlideAhead::Run()
{
    // The lowest share of the processor: drawing ahead must never hold up the step that is being shown.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        if (m_queue.empty())
            m_idle.notify_all();
        m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        const std::shared_ptr<tJob> job = m_queue.front();
        m_queue.pop_front();
        if (!job->Frame.isNull())
            continue;
        m_busy = true;
        guard.unlock();
        // The job's slide never changes once made, so it is read without the lock.
        const tAheadSlide &slide = job->Slide;
        QImage frame(slide.Size, QImage::Format_RGB32);
        frame.fill(ColorOf(slide.Props.BkColor));
        tLiteral text; // a free text's title is its name
        text.Name = slide.Title;
        text.Lines = slide.Lines;
        std::unique_ptr<tTextSlidePainter> painter = m_factory(slide.Settings);
        painter->Draw(frame, text, slide.Props, slide.Footer, false);
        guard.lock();
        m_busy = false;
        // A frame dropped meanwhile is no longer among the jobs, and nobody will ask for it.
        job->Frame = std::move(frame);
    }
}
