/*
 * Keeps each link's last error and last logged error, picks the one shown, and tells which reports
 * are new enough to log.
 */
#include "links/uNetErrors.h"

#include <algorithm>

namespace {

size_t Slot(int link)
{
    // Link numbers outside 1..6 are clamped: 0 uses slot 0, 9 uses slot 5.
    return static_cast<size_t>(std::clamp(link, 1, tNetErrors::kLinks) - 1);
}

} // namespace

bool tNetErrors::Report(int link, const std::string &text)
{
    const size_t at = Slot(link);
    m_texts[at] = text;
    if (!text.empty()) {
        m_shown = static_cast<int>(at) + 1;
    } else if (m_shown == static_cast<int>(at) + 1) {
        // The shown link recovered: the lowest-numbered link still in error is shown, or none.
        const auto inError = std::find_if(m_texts.begin(), m_texts.end(), [](const std::string &t) { return !t.empty(); });
        m_shown = inError == m_texts.end() ? 0 : static_cast<int>(inError - m_texts.begin()) + 1;
    }
    if (text.empty() || text == m_logged[at])
        return false;
    const bool said = std::find(m_logged.begin(), m_logged.end(), text) != m_logged.end();
    m_logged[at] = text;
    return !said;
}

void tNetErrors::Works(int link)
{
    m_logged[Slot(link)].clear();
}

std::string tNetErrors::Shown() const
{
    return m_shown == 0 ? std::string() : m_texts[static_cast<size_t>(m_shown - 1)];
}
