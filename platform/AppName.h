// AfxGetAppName(): the application's name, from its executable's file name, which captions every message box.
#pragma once

#include <string>
#include <string_view>

// The application's name: the executable's file name without its directory and
// extension ("tarn" for the program /usr/bin/tarn). It captions every message
// box and is the HTTP user agent. It is a file-system name (bytes as the file
// system spells them), empty until the application object sets it.
const std::string& AfxGetAppName();
void AfxSetAppName(std::string name);

// The name for an executable path: "/usr/bin/tarn" -> "tarn", "x.exe" -> "x".
std::string AppNameFromExecutablePath(std::string_view path);
