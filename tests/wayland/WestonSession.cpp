/*
 * Runs a private weston for a test and reads back what it shows and hears. The constructor starts
 * the compositor on a fresh socket, waits for that socket to appear, and only then attaches the
 * protocol logger, which connects through it. Clients, logger and screenshooter all reach the
 * compositor through the same runtime directory and socket name. Screenshots and the log pass
 * through files in a separate work directory, and the tile search works on such a picture alone.
 */
#include "WestonSession.h"

#include "TBitmap.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

std::string FreshSocketName()
{
    static std::atomic<int> count { 0 };
    // The process id keeps concurrent test processes apart, the counter sessions within one:
    // process 4321 gets kestrin-test-4321-0, then kestrin-test-4321-1.
    return "kestrin-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

std::string ReadAll(const std::filesystem::path& File)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(File);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TWeston::TWeston(TBackend Backend, const std::string& XDisplay)
    : socket_(FreshSocketName())
    , xDisplay_(XDisplay)
{
    // The XDG rules want the runtime directory open to its owner alone, mode 0700.
    std::filesystem::permissions(runtime_.Path(), std::filesystem::perms::owner_all);
    // weston-debug needs the protocol that --debug turns on, and an idle time of 0 keeps the
    // output from blanking during a long test.
    std::vector<std::string> arguments { "--no-config", "--use-pixman", "--debug", "--idle-time=0", "--socket=" + socket_,
        "--width=1024", "--height=768" };
    arguments.push_back(Backend == TBackend::Headless ? "--backend=headless-backend.so" : "--backend=x11-backend.so");
    weston_ = std::make_unique<TProgram>("/usr/bin/weston", work_.Path(), xDisplay_,
        std::vector<std::pair<std::string, std::string>> { { "XDG_RUNTIME_DIR", runtime_.Path().string() } }, arguments);
    const auto socket = runtime_.Path() / socket_;
    // Up to 300 waits of 50 ms, so 15 s at most.
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
        Pause(50ms);
    // A throw here skips the destructor, but the members already built are still destroyed,
    // weston_ before the directories it uses.
    if (!std::filesystem::exists(socket) || !weston_->Running())
        throw std::runtime_error("weston did not start: " + weston_->ErrorOutput());
    // The log of every request, from now on.
    std::filesystem::create_directories(work_.Path() / "debug");
    protocolLog_ = std::make_unique<TProgram>("/usr/bin/weston-debug", work_.Path() / "debug", xDisplay_,
        std::vector<std::pair<std::string, std::string>> { { "XDG_RUNTIME_DIR", runtime_.Path().string() },
            { "WAYLAND_DISPLAY", socket_ } },
        std::vector<std::string> { "-o", (work_.Path() / "protocol.log").string(), "proto" });
    Pause(300ms); // the shell's own clients come up
}

TWeston::~TWeston()
{
    // The logger is a client of weston, so it goes first.
    protocolLog_.reset();
    weston_.reset();
}

std::vector<std::pair<std::string, std::string>> TWeston::ClientEnvironment() const
{
    return { { "XDG_RUNTIME_DIR", runtime_.Path().string() }, { "WAYLAND_DISPLAY", socket_ },
        { "QT_QPA_PLATFORM", "wayland" } };
}

TRefImage TWeston::Screenshot() const
{
    const auto folder = work_.Path() / "shots";
    // Emptied on each call, so that the first .png found below can only be the new one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TProgram shooter("/usr/bin/weston-screenshooter", folder, xDisplay_,
        { { "XDG_RUNTIME_DIR", runtime_.Path().string() }, { "WAYLAND_DISPLAY", socket_ } });
    if (shooter.WaitForExit(15s) != 0)
        throw std::runtime_error("weston-screenshooter failed: " + shooter.ErrorOutput());
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".png")
            continue;
        TBitmap shot;
        shot.LoadFromFile(entry.path().string());
        return RefFromBitmap(shot);
    }
    throw std::runtime_error("weston-screenshooter wrote no picture");
}

std::string TWeston::ProtocolLog() const { return ReadAll(work_.Path() / "protocol.log"); }

// Scans row by row and returns the topmost match, then the leftmost. Tile must be at least 40 x
// 40.
std::pair<int, int> FindClientArea(const TRefImage& Screen, const TRefImage& Tile)
{
    // Starting at 16 keeps a found origin from being negative: a tile at (116, 66) gives (100,
    // 50).
    for (int y = 16; y + 40 <= Screen.Height; ++y)
        for (int x = 16; x + 40 <= Screen.Width; ++x) {
            bool match = true;
            // Every third row is compared, 14 of the 40, each over its full width; the first
            // difference ends both loops.
            for (int j = 0; j < 40 && match; j += 3)
                for (int i = 0; i < 40 && match; ++i)
                    match = Screen.At(x + i, y + j) == Tile.At(i, j);
            if (match)
                return { x - 16, y - 16 };
        }
    return { -1, -1 };
}
