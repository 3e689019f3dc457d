/*
 * Keeps a source's playback state and turns calls into a command for the audio side.
 * pendingCommand is a single slot, so a later call replaces an earlier one: Stop followed by Play
 * leaves just the play. Advance moves two clocks, time_ in seconds of the main clip and
 * oneShotLeft_ in elapsed seconds.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace eng {

void AudioSource::OnEnable() {
    engine().Module<AudioSystem>().Register(*this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // A disabled source falls silent, as on every platform the game targets.
    if (playing_ || oneShotLeft_ > 0.0) Stop();
    if (auto* a = engine().FindModule<AudioSystem>()) a->Unregister(*this);
}

void AudioSource::OnDestroy() {
    if (auto* a = engine().FindModule<AudioSystem>()) a->Unregister(*this);
}

// Restarts from 0 even when already playing; without a clip it requests a stop instead.
void AudioSource::Play() {
    playing_ = clip != nullptr;
    paused_ = false;
    time_ = 0.0;
    pendingCommand = playing_ ? CommandPlay : CommandStop;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
    oneShotLeft_ = 0.0;
    pendingCommand = CommandStop;
}

void AudioSource::Pause() {
    if (!playing_ && oneShotLeft_ <= 0.0) return;
    paused_ = true;
    pendingCommand = CommandPause;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    pendingCommand = CommandUnPause;
}

void AudioSource::PlayOneShot(const AudioClipPtr& shot, float volumeScale) {
    if (!shot) return;
    if (!object().IsActiveInTree() || !enabled()) return;
    engine().Module<AudioSystem>().PlayOneShot(*this, shot, volumeScale);
}

void AudioSource::NoteOneShot(float seconds) {
    // Pitch shortens the sound: 3 s at pitch 2 last 1.5 s. The maximum keeps the longest of
    // overlapping shots.
    float p = AudioSystem::ClampPitch(pitch);
    oneShotLeft_ = std::max(oneShotLeft_, static_cast<double>(seconds) / p);
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    float len = clip ? clip->length() : 0.0f;
    time_ = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(len));
    if (playing_) pendingCommand = CommandPlay;
}

bool AudioSource::Advance(double seconds) {
    // A pause freezes both clocks.
    if (paused_) return playing_;
    oneShotLeft_ = std::max(0.0, oneShotLeft_ - seconds);
    // The result speaks for the main clip alone; one-shots may still be running.
    if (!playing_ || !clip) return false;
    time_ += seconds * AudioSystem::ClampPitch(pitch);
    double len = clip->length();
    // Also keeps a zero length away from fmod, which would give NaN.
    if (len <= 0.0) {
        playing_ = false;
        return false;
    }
    if (time_ >= len) {
        if (loop) {
            // Keeps the overshoot so the loop stays in step: 2.25 s in a 2 s clip becomes 0.25.
            time_ = std::fmod(time_, len);
        } else {
            playing_ = false;
            time_ = 0.0;
            return false;
        }
    }
    return true;
}

}  // namespace eng
