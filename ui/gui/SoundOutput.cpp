/*
 * Turns a sound number into its ":/sounds/<id>.wav" resource and starts it only when the output
 * reports a device.
 */
#include "ui/gui/SoundOutput.h"

namespace kx {

QString SoundResource(int soundId) {
    return QStringLiteral(":/sounds/%1.wav").arg(soundId);
}

void PlaySound(SoundOutput& output, int soundId) {
    if (output.HasDevice()) {
        output.Start(SoundResource(soundId));
    }
}

}  // namespace kx
