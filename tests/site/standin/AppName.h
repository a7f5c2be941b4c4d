#pragma once

// Test-only stand-in for the platform layer's application name, used until platform/ exists.

#include <string>

const std::string& AfxGetAppName();
void AfxSetAppName(std::string name);
