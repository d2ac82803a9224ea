/*
 * Collects every Qt log message into one process-wide list, guarded by one mutex, while an
 * instance lives. The constructor empties the list and installs the handler; the destructor puts
 * the previous handler back. The static readers return copies taken under the lock.
 */
#pragma once
// The debug log lines written while it lives, from any thread.

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture()
    {
        Clear();
        // Handle is static, so lines go to the shared static list rather than to this object; only
        // the replaced handler is kept per instance, for the destructor.
        m_previous = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static std::vector<std::string> Lines()
    {
        std::lock_guard lock(Mutex());
        // Returns a copy, so a caller can go through it while other threads keep logging.
        return Store();
    }
    static std::string All()
    {
        std::string all;
        for (const std::string &line : Lines())
            all += line + "\n";
        return all;
    }
    // How many lines hold the text.
    static size_t Count(const std::string &text)
    {
        const std::vector<std::string> lines = Lines();
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string &line) { return line.find(text) != std::string::npos; }));
    }

private:
    static std::vector<std::string> &Store()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex &Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void Clear()
    {
        std::lock_guard lock(Mutex());
        Store().clear();
    }
    // Message type and context are ignored: each message, whatever its level, becomes one line.
    static void Handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        std::lock_guard lock(Mutex());
        Store().push_back(text.toStdString());
    }
    QtMessageHandler m_previous;
};
