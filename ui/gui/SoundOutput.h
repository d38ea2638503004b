#pragma once
// Where the program's sounds go: the computer's audio output (QtSoundOutput), or a stand-in
// that a test gives the main window. A sound is a cue only: where no audio output is there the
// program stays silent and says nothing about it.

#include <QString>

namespace kx {

class SoundOutput {
  public:
    virtual ~SoundOutput() = default;

    // Whether an audio output device is there to play on.
    virtual bool HasDevice() = 0;
    // Starts playing a WAV file of the program's resources and returns at once.
    virtual void Start(const QString& resource) = 0;
};

// The resource that holds sound number soundId (res/SoundIds.h, Snd::).
QString SoundResource(int soundId);

// Plays sound number soundId where the output has a device; otherwise does nothing.
void PlaySound(SoundOutput& output, int soundId);

}  // namespace kx
