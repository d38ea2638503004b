#pragma once
// The numbers of the program's sounds; each is a WAV file the build makes (res/sound/).

namespace kx::Snd {

inline constexpr int StartUp = 254;  // played once the main window is up

}  // namespace kx::Snd
