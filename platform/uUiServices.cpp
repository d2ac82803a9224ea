/*
 * Keeps the services in force behind a global pointer, which starts at a silent implementation
 * that logs each message box and answers with its default button. tUiServicesScope swaps in other
 * services and restores the previous pointer on destruction, so nested scopes unwind in reverse
 * order.
 */
#include "platform/uUiServices.h"

#include <QDebug>
#include <QString>

namespace {

class tSilentUiServices final : public tUiServices {
public:
    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        qInfo().noquote() << "MessageBox" << QString::fromStdString(caption) << ":" << QString::fromStdString(text);
        return DefaultMessageResult(flags);
    }
};

tSilentUiServices g_silent;
tUiServices *g_current = &g_silent;

} // namespace

tUiServices &UiServices()
{
    return *g_current;
}

tUiServicesScope::tUiServicesScope(tUiServices &services)
    : m_previous(g_current)
{
    g_current = &services;
}

tUiServicesScope::~tUiServicesScope()
{
    g_current = m_previous;
}

int DefaultMessageResult(int flags)
{
    // DefButton3 wins when both default flags are set; with neither flag, the first button is the
    // default.
    int index = (flags & MsgButtons::DefButton3) ? 2 : (flags & MsgButtons::DefButton2) ? 1 : 0;
    switch (flags & MsgButtons::ButtonMask) {
    case MsgButtons::OkCancel: {
        const int r[] = {MsgResult::Ok, MsgResult::Cancel, MsgResult::Cancel};
        return r[index];
    }
    case MsgButtons::AbortRetryIgnore: {
        const int r[] = {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
        return r[index];
    }
    case MsgButtons::YesNoCancel: {
        const int r[] = {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
        return r[index];
    }
    case MsgButtons::YesNo: {
        // A default past the box's buttons falls back: YesNo with DefButton3 gives No, the same as
        // DefButton2.
        const int r[] = {MsgResult::Yes, MsgResult::No, MsgResult::No};
        return r[index];
    }
    case MsgButtons::RetryCancel: {
        const int r[] = {MsgResult::Retry, MsgResult::Cancel, MsgResult::Cancel};
        return r[index];
    }
    default:
        // MsgButtons::Ok, and any set not handled above, answer Ok.
        return MsgResult::Ok;
    }
}
