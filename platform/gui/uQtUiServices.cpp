#include "platform/gui/uQtUiServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct tButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<tButtonSpec> ButtonsFor(int flags)
{
    switch (flags & MsgButtons::ButtonMask) {
    case MsgButtons::OkCancel:
        return {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgResult::Abort}, {QMessageBox::Retry, MsgResult::Retry},
                {QMessageBox::Ignore, MsgResult::Ignore}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No},
                {QMessageBox::Cancel, MsgResult::Cancel}};
    case MsgButtons::YesNo:
        return {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
    case MsgButtons::RetryCancel:
        return {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
    default:
        return {{QMessageBox::Ok, MsgResult::Ok}};
    }
}

QMessageBox::Icon IconFor(int flags)
{
    switch (flags & MsgIcons::IconMask) {
    case MsgIcons::Stop: return QMessageBox::Critical;
    case MsgIcons::Question: return QMessageBox::Question;
    case MsgIcons::Exclamation: return QMessageBox::Warning;
    case MsgIcons::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int tQtUiServices::MessageBox(const std::string &text, const std::string &caption, int flags)
{
    QMessageBox box(IconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const auto specs = ButtonsFor(flags);
    QMessageBox::StandardButtons all;
    for (const auto &s : specs)
        all |= s.button;
    box.setStandardButtons(all);
    const size_t def = (flags & MsgButtons::DefButton3) ? 2 : (flags & MsgButtons::DefButton2) ? 1 : 0;
    if (def < specs.size())
        box.setDefaultButton(specs[def].button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto &s : specs)
        if (s.button == pressed)
            return s.result;
    // Closed with Escape or the window's close button.
    return specs.size() > 1 ? MsgResult::Cancel : MsgResult::Ok;
}
