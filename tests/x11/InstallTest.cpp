// Installing: the install tree and the .deb hold the programs, the desktop
// entry, the icons and the metadata, which pass their validators; the .deb
// installs, the menu entry's command starts the window, and opening a PNG
// with it shows that sprite.
#include "PngFile.h"
#include "RealWindowFixture.h"
#include "RunProgram.h"

#include <unistd.h>

#include <fstream>
#include <map>

namespace {

// Base name of the desktop entry, the metainfo file and the icons. ExpectedFiles and the tests
// build their paths from it, so it has to agree with the names the install step writes.
const char* const AppId = "net.kestrin.SpellEffectPreview";

// Paths are relative to the prefix, without a leading slash, so that one list serves both the
// installed tree (prefix / file) and the package listing ("./usr/" + file).
std::vector<std::string> ExpectedFiles()
{
    std::vector<std::string> files { "bin/Project1", "bin/spell-frames", "share/kestrin-spell-preview/player.bmp",
        "share/kestrin-spell-preview/tile.bmp", std::string("share/applications/") + AppId + ".desktop",
        std::string("share/metainfo/") + AppId + ".metainfo.xml" };
    // Size 16, for example, gives
    // share/icons/hicolor/16x16/apps/net.kestrin.SpellEffectPreview.png.
    for (int size : { 16, 32, 48, 64, 96, 128 })
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + AppId + ".png");
    return files;
}

// Collects key=value lines and ignores section headers, so a key repeated in a later section
// replaces the earlier value. A file that cannot be opened gives an empty map, and the callers'
// comparisons then fail on empty strings.
std::map<std::string, std::string> DesktopEntry(const std::filesystem::path& File)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(File);
    std::string line;
    // Splits at the first equals sign only: a value that contains another one stays whole.
    while (std::getline(in, line))
        if (const auto equals = line.find('='); equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    return keys;
}

TEST(Install, TreeHoldsEverythingAndPassesTheValidators)
{
    TTempDir root;
    const auto prefix = root.Path() / "usr";
    // Installs from the existing build tree into a temporary prefix, so this test needs a finished
    // build but no root.
    const TProgramResult install = RunProgram(KESTRIN_CMAKE, { "--install", KESTRIN_BUILD_DIR, "--prefix", prefix.string() }, root.Path());
    ASSERT_EQ(install.ExitStatus, 0) << install.Err;
    for (const std::string& file : ExpectedFiles())
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;

    const auto desktop = prefix / "share/applications" / (std::string(AppId) + ".desktop");
    const TProgramResult desktopCheck = RunProgram("/usr/bin/desktop-file-validate", { desktop.string() }, root.Path());
    EXPECT_EQ(desktopCheck.ExitStatus, 0) << desktopCheck.Out << desktopCheck.Err;
    const auto metainfo = prefix / "share/metainfo" / (std::string(AppId) + ".metainfo.xml");
    // With --no-net the result does not depend on reaching the URLs in the metadata.
    const TProgramResult metaCheck = RunProgram("/usr/bin/appstreamcli", { "validate", "--no-net", metainfo.string() }, root.Path());
    EXPECT_EQ(metaCheck.ExitStatus, 0) << metaCheck.Out << metaCheck.Err;

    // Not const, because operator[] inserts an empty value for a missing key; the comparison then
    // reports the difference.
    auto entry = DesktopEntry(desktop);
    EXPECT_EQ(entry["Name"], "Kestrin Spell Effect Preview 1");
    EXPECT_EQ(entry["GenericName"], "Kestrin Spell Effects Demo 1");
    EXPECT_EQ(entry["Comment"], "Some spell effects that still need to be tweaked. Color shifting and partical effects.");
    // Exec and Path must carry the prefix given at install time, here a temporary folder, not one
    // fixed when the build was configured.
    EXPECT_EQ(entry["Exec"], (prefix / "bin/Project1").string() + " %f");
    EXPECT_EQ(entry["MimeType"], "image/bmp;image/png;");
    EXPECT_EQ(entry["Path"], (prefix / "share/kestrin-spell-preview").string());
    std::ifstream meta(metainfo);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string xml((std::istreambuf_iterator<char>(meta)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("<release version=\"1.0.0.0\""), std::string::npos);
}

class Package : public RealWindow {};

TEST_F(Package, DebInstallsAndTheMenuEntryStartsTheWindow)
{
    // CPack runs in the build folder, where its configuration is, while -B puts the package in the
    // test's own folder.
    const TProgramResult pack = RunProgram(KESTRIN_CPACK, { "-G", "DEB", "-B", folder_.Path().string() }, KESTRIN_BUILD_DIR);
    ASSERT_EQ(pack.ExitStatus, 0) << pack.Out << pack.Err;
    // The version and the architecture are part of the name, so a change of either must be made
    // here too.
    const auto deb = folder_.Path() / "kestrin-spell-preview_1.0.0.0_amd64.deb";
    ASSERT_TRUE(std::filesystem::exists(deb));
    const TProgramResult contents = RunProgram("/usr/bin/dpkg-deb", { "-c", deb.string() }, folder_.Path());
    for (const std::string& file : ExpectedFiles())
        EXPECT_NE(contents.Out.find("./usr/" + file), std::string::npos) << file;

    // The checks of the package's contents come before this, so they run for ordinary users as
    // well.
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing the package needs root";
    // Installed for real, and removed again whatever happens below.
    const TProgramResult install = RunProgram("/usr/bin/dpkg", { "-i", deb.string() }, folder_.Path());
    // Declared before the ASSERT below, which returns from the test on failure: the destructor
    // then still removes a package that dpkg left partly installed.
    struct TRemove {
        std::filesystem::path Folder;
        ~TRemove() { RunProgram("/usr/bin/dpkg", { "-r", "kestrin-spell-preview" }, Folder); }
    } remove { folder_.Path() };
    ASSERT_EQ(install.ExitStatus, 0) << install.Out << install.Err;

    auto entry = DesktopEntry(std::string("/usr/share/applications/") + AppId + ".desktop");
    // Pins the exact command, since the test starts the program directly instead of through a
    // desktop launcher.
    ASSERT_EQ(entry["Exec"], "/usr/bin/Project1 %f");
    const std::string command = "/usr/bin/Project1";
    // From the menu: %f expands to nothing.
    program_ = std::make_unique<TProgram>(command, entry["Path"], X->Name());
    EXPECT_NE(X->WaitForWindow(MainTitle, 15s), 0u) << "the menu entry did not open the window";
    Pause(500ms);
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "the installed program reported an error";
    EXPECT_TRUE(program_->Running());
    // Ends the first program, so that the next wait for the same title cannot find its window.
    program_.reset();

    // Open With on a PNG sprite: %f is its absolute path, and the tile the sample's.
    const std::vector<TBgrPixel> pixels(20 * 24, { 200, 30, 250 });
    std::vector<std::uint8_t> alpha(pixels.size(), 255);
    alpha[0] = 0;
    // The space in the name checks that the path reaches the program as one argument.
    const auto sprite = folder_.Path() / "my sprite.png";
    WriteFile(sprite, PngRgba(20, 24, pixels, alpha));
    program_ = std::make_unique<TProgram>(command, entry["Path"], X->Name(),
        std::vector<std::pair<std::string, std::string>> {}, std::vector<std::string> { sprite.string() });
    const Window window = X->WaitForWindow(MainTitle, 15s);
    ASSERT_NE(window, 0u) << "Open With did not open the window";
    Pause(500ms);
    // Screenshots take screen coordinates, hence the window's origin. The frame starts at 100, 100
    // in the window, so 110, 110 is the sprite's pixel 10, 10, well inside its 20 x 24.
    const TXvfb::TGeometry at = X->GeometryOf(window);
    // Uniform inside, so the blur leaves it as it is.
    EXPECT_EQ(X->Screenshot(at.X + 110, at.Y + 110, 1, 1).Pixels[0], (TBgrPixel { 200, 30, 250 }));
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "the installed program reported an error";
    program_.reset();
}

} // namespace
