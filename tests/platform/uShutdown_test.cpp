#include "platform/uShutdown.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(uShutdown, RunsTheCommandAsAProgramAndReportsFailure)
{
    EXPECT_EQ(ShutdownWindows("/bin/true"), "");
    EXPECT_EQ(ShutdownWindows("/bin/false"), "ShutdownCmd: /bin/false: kilépési kód 1");
    EXPECT_EQ(ShutdownWindows(""), "ShutdownCmd: nincs megadva parancs");
    EXPECT_EQ(ShutdownWindows("/nonexistent/poweroff").rfind("ShutdownCmd: ", 0), 0u);
}

TEST(uShutdown, NeverGoesThroughAShell)
{
    TempDir dir;
    const std::string marker = dir.path("ran");
    // Through a shell this would create the marker; as a program, true gets the words as arguments.
    EXPECT_EQ(ShutdownWindows("/bin/true ; touch " + marker), "");
    EXPECT_EQ(ShutdownWindows("/bin/true $(touch " + marker + ")"), "");
    EXPECT_FALSE(TempDir::exists(marker));
}

} // namespace
