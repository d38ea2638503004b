#pragma once
// The computer's audio output through Qt Multimedia: a sound is a QSoundEffect, loaded and
// played off the caller's way (play() returns at once and the sound starts once it is loaded).

#include <memory>

#include "ui/gui/SoundOutput.h"

class QSoundEffect;

namespace kx {

class QtSoundOutput : public SoundOutput {
  public:
    QtSoundOutput();
    ~QtSoundOutput() override;

    bool HasDevice() override;
    void Start(const QString& resource) override;

  private:
    // The sound playing now; it must live until it has played.
    std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace kx
