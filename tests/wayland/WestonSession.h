#pragma once
// A private Wayland compositor for tests: weston on a socket of its own,
// either headless (nothing but pixels) or nested in an X server, whose
// window then takes the mouse and keys that XTest sends. Its protocol log
// tells what the program's windows said of themselves, and its screenshooter
// reads back the whole output. Everything started is stopped by process id.
#include "ReferenceModel.h"
#include "XSession.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TWeston {
public:
    enum class TBackend { Headless, NestedInX };

    // Nested: in the X server of that display, its output window at (0, 0).
    // Throws std::runtime_error when weston does not start.
    explicit TWeston(TBackend Backend, const std::string& XDisplay = {});
    ~TWeston();
    TWeston(const TWeston&) = delete;
    TWeston& operator=(const TWeston&) = delete;

    // What a Qt program needs to run natively in this compositor.
    std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
    // The whole output, as weston-screenshooter writes it.
    TRefImage Screenshot() const;
    // What the protocol log holds so far: every request of every client.
    std::string ProtocolLog() const;

private:
    TTempDir runtime_, work_;
    std::string socket_, xDisplay_;
    std::unique_ptr<TProgram> weston_, protocolLog_;
};

// Where the preview's client area (the floor's origin less 16) stands in
// Screen, found by the floor's first tile; (-1, -1) when it is not there.
std::pair<int, int> FindClientArea(const TRefImage& Screen, const TRefImage& Tile);
