#pragma once
// The files a page is given, as its picker, drops and text area hand them
// to the module: each under its own base name in the module's folder.
#include <string>

// A name the page's folder takes: no folder, nothing hidden behind "." or
// "..", no NUL.
bool PlainName(const std::string& Name);
