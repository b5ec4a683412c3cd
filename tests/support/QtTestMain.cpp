// GoogleTest main for tests that need the application object. Without a
// display of its own choosing the test draws off screen.
#include "TApplication.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Off screen, a screen as large as the largest zoomed window, so that the
// window's zoom is not held back by the default screen's 800 x 600.
void OffscreenOnALargeScreen()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) != "offscreen")
        return;
    static const std::string config = (std::filesystem::temp_directory_path()
        / ("kestrin-offscreen-" + std::to_string(::getpid()) + ".json")).string();
    std::ofstream(config) << R"({ "screens": [ { "name": "large", "x": 0, "y": 0, "width": 3840, "height": 2880,)"
                          << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    std::atexit([] { std::filesystem::remove(config); });
}

} // namespace

int main(int argc, char** argv)
{
    OffscreenOnALargeScreen();
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
