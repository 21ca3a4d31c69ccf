#!/bin/sh
# make_audio_fixtures.sh - remakes the compressed sound files the audio unit tests decode
# (the WAV fixtures are written by the tests themselves), and the fuzz seeds made from them or
# written by hand. The results are committed, so the build needs none of these tools:
# apt-get install sox vorbis-tools lame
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

# Fuzz seeds for what the decoders' size checks read, written without the tools above.
FUZZ=$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)
# A chain whose second link ends after its first page (stereo.ogg's first 58 bytes, its
# identification header): opening it as a seekable stream lost 8 bytes in libvorbisfile.
{ cat "$OUT/tone.ogg"; head -c 58 "$OUT/stereo.ogg"; } >"$FUZZ/ogg/chained_bad_link.ogg"
python3 - "$FUZZ" <<'PY'
import struct, sys
fuzz = sys.argv[1]
# IMA ADPCM named by an EXTENSIBLE format's subformat GUID: two silent 256-byte blocks.
guid = bytes([0x11, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
fmt = struct.pack('<HHIIHHHHI', 0xFFFE, 1, 22050, 11170, 256, 4, 22, 505, 4) + guid
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', 512) + bytes(512)
open(fuzz + '/wav/ima_extensible.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
# MS ADPCM, mono: two silent 256-byte blocks and a cut third; mu-law, stereo. SDL's loader decodes
# both in memory, and the engine hands it their samples a slice at a time.
coefficients = struct.pack('<14h', 256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232)
fmt = struct.pack('<HHIIHHHHH', 2, 1, 22050, 11289, 256, 4, 32, 500, 7) + coefficients
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', 600) + bytes(600)
open(fuzz + '/wav/ms_adpcm.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
fmt = struct.pack('<HHIIHHHH', 7, 2, 8000, 16000, 2, 8, 0, 0)[:18]
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', 400) + bytes(range(256)) + bytes(144)
open(fuzz + '/wav/mulaw.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
# 24-bit PCM, stereo, named by an EXTENSIBLE format's subformat GUID, and 32-bit PCM, mono: whole
# numbers the decoder turns into floats.
guid = bytes([1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
fmt = struct.pack('<HHIIHHHHI', 0xFFFE, 2, 8000, 48000, 6, 24, 22, 24, 3) + guid
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', 96) + bytes(range(0, 192, 2))
open(fuzz + '/wav/pcm24_extensible.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
fmt = struct.pack('<HHIIHH', 1, 1, 8000, 32000, 4, 32)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', 64) + bytes(range(255, 191, -1))
open(fuzz + '/wav/pcm32.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
# Eleven MPEG-1 Layer III frames, then five Layer II ones (96 bytes each, 48 kHz mono).
frames = [b'\xFF\xFB\x14\xC0'] * 11 + [b'\xFF\xFD\x14\xC0'] * 5
open(fuzz + '/mp3/layer_change.mp3', 'wb').write(b''.join(h + bytes(92) for h in frames))
# Ogg links whose setup header's codebooks cost libvorbis more than any encoder's: 256 ordered
# codebooks of 8,388,607 entries (2 GB and seconds before the header was refused), and one of
# 1,048,576 with the least a decoder takes after it (its tables overflowed the stack).
def bits(fields):
    value, at = 0, 0
    for v, n in fields:
        value, at = value | v << at, at + n
    return value.to_bytes((at + 7) // 8, 'little')
def crc(page):
    c = 0
    for byte in page:
        c ^= byte << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x04C11DB7 if c & 0x80000000 else c << 1) & 0xFFFFFFFF
    return c
def page(sequence, flags, packets):
    lacing = b''.join(bytes([255] * (len(p) // 255) + [len(p) % 255]) for p in packets)
    head = b'OggS\0' + bytes([flags]) + bytes(8) + struct.pack('<III', 9, sequence, 0) + bytes([len(lacing)])
    body = head + lacing + b''.join(packets)
    return body[:22] + struct.pack('<I', crc(body)) + body[26:]
def setup_link(books, entries, length, playable):
    book = [(0x564342, 24), (1, 16), (entries, 24), (1, 1), (length - 1, 5), (entries, entries.bit_length()), (0, 4)]
    rest = [(0, 6), (0, 16), (0, 6), (1, 16), (0, 5), (0, 2), (4, 4), (0, 6), (0, 16), (0, 24), (0, 24), (0, 24),
            (0, 6), (0, 8), (0, 3), (0, 1), (0, 6), (0, 16), (0, 1), (0, 1), (0, 2), (0, 8), (0, 8), (0, 8),
            (0, 6), (0, 1), (0, 16), (0, 16), (0, 8), (1, 1)]
    setup = bits([(c, 8) for c in b'\x05vorbis'] + [(books - 1, 8)] + book * books + (rest if playable else [(0, 128)]))
    ident = b'\x01vorbis' + struct.pack('<IBIiiiBB', 0, 1, 44100, 0, 0, 0, 0xB8, 1)
    return page(0, 2, [ident]) + page(1, 0, [b'\x03vorbis' + bytes(8) + b'\x01', setup])
open(fuzz + '/ogg/many_codebooks.ogg', 'wb').write(setup_link(256, (1 << 23) - 1, 23, False))
open(fuzz + '/ogg/deep_codebook.ogg', 'wb').write(setup_link(1, 1 << 20, 20, True))
PY
