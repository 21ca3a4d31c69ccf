#!/bin/sh
# make_audio_fixtures.sh - remakes the compressed sound files the audio unit tests decode
# (the WAV fixtures are written by the tests themselves). The results are committed, so the
# build needs none of these tools: apt-get install sox vorbis-tools lame
set -eu
OUT=$(cd "$(dirname "$0")/../tests/data/audio" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# 0.5 s of a 440 Hz tone at half scale, mono 44.1 kHz: the Ogg and MP3 reference sound.
sox -n -r 44100 -c 1 -b 16 "$TMP/tone.wav" synth 0.5 sine 440 vol 0.5
# 0.25 s stereo at 22.05 kHz, left and right different.
sox -n -r 22050 -c 2 -b 16 "$TMP/stereo.wav" synth 0.25 sine 300 sine 600 vol 0.5
# Six channels: the decoders accept one or two only.
sox -n -r 22050 -c 6 -b 16 "$TMP/six.wav" synth 0.1 sine 300 vol 0.5

oggenc -Q -q 0 --serial 1 -o "$OUT/tone.ogg" "$TMP/tone.wav"
oggenc -Q -q 0 --serial 2 -o "$OUT/stereo.ogg" "$TMP/stereo.wav"
oggenc -Q -q 0 --serial 3 -o "$OUT/six.ogg" "$TMP/six.wav"
# An MP3 under a .wav name: the decoder is chosen by content, not by name.
lame --quiet -m m -b 64 "$TMP/tone.wav" "$OUT/mp3_named.wav"
ls -l "$OUT"
