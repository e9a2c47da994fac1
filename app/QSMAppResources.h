#pragma once

// Registers the pictures of the main program (the background, the top strip, the refusal image of
// the file well and the icon). The library is static, so its users call this once at start.
namespace QSMAppResources {
void initialize();
}
