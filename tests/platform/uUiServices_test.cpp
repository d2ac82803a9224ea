/*
 * Checks that DefaultMessageResult returns the answer of the button the flags make the default.
 */
#include "platform/uUiServices.h"

#include <gtest/gtest.h>

TEST(UiServices, DefaultAnswerIsTheDefaultButton)
{
    struct Case { int flags; int result; };
    // With no DefButton flag the first button is the default, DefButton2 and DefButton3 pick the
    // later ones, and icon flags change nothing.
    const Case cases[] = {
        {MsgButtons::Ok, MsgResult::Ok},
        {MsgButtons::OkCancel, MsgResult::Ok},
        {MsgButtons::OkCancel | MsgButtons::DefButton2, MsgResult::Cancel},
        {MsgButtons::YesNo | MsgButtons::DefButton2, MsgResult::No},
        {MsgButtons::YesNoCancel | MsgButtons::DefButton3, MsgResult::Cancel},
        {MsgButtons::YesNoCancel | MsgIcons::Question, MsgResult::Yes},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultMessageResult(c.flags), c.result) << c.flags;
}
