#pragma once
// A character's file that cannot be used: what() names the file (as it can
// be shown) and says what is wrong with it, ending with a full stop, as an
// error box shows it.
#include "PrintableText.h"

#include <stdexcept>
#include <string>

class ECharacterFileError : public std::runtime_error {
public:
    ECharacterFileError(const std::string& FileName, const std::string& Reason)
        : std::runtime_error(PrintableText(FileName) + ": " + Reason + ".")
        , reason_(Reason)
    {
    }
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// What a reader throws for the file it reads; the one who named the file
// puts its name to the reason.
class EDamagedCharacter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
