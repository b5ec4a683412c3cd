#pragma once
// The two ways loading an image fails. Their what() is the text the user
// sees, with the file's name as it can be shown.
#include "PrintableText.h"

#include <stdexcept>
#include <string>

class ECannotOpenFile : public std::runtime_error {
public:
    explicit ECannotOpenFile(const std::string& FileName)
        : std::runtime_error("Cannot open file " + PrintableText(FileName))
    {
    }
};

// Reason() says what exactly is wrong with the file, for tests and debugging;
// the user only ever sees the one fixed text.
class EInvalidBitmap : public std::runtime_error {
public:
    explicit EInvalidBitmap(std::string Reason)
        : std::runtime_error("Bitmap image is not valid")
        , reason_(std::move(Reason))
    {
    }
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};
