#pragma once
// A file written under a temporary name in its own folder, which takes its
// real name only at Commit. A failed export therefore leaves nothing behind,
// and a file of the same name stays whole until the new one is complete.
#include <filesystem>

class TOutputFile {
public:
    // Throws EExportFailed when the folder takes no new file.
    explicit TOutputFile(std::filesystem::path Final);
    ~TOutputFile(); // removes the temporary file unless committed
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    const std::filesystem::path& FinalPath() const { return final_; }
    // Gives the written file its real name. Throws EExportFailed.
    void Commit();

private:
    std::filesystem::path final_, temporary_;
    bool committed_ = false;
};
