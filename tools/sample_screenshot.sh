#!/bin/sh
# sample_screenshot.sh - retakes docs/sample_game.png, the README's picture of the sample game,
# with the engine's own screenshot: runs mygame/ headless from a temporary copy whose tick
# also asks for a screenshot at tick 150 and quits. Run after ./build.sh.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir "$TMP/install"
cp "$ROOT/build/tessaroven" "$TMP/install/"
cp -r "$ROOT/mygame" "$TMP/game"
cat >>"$TMP/game/app/main.rb" <<'RUBY'

alias sample_tick tick
def tick args
  sample_tick args
  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 } if args.state.tick_count == 150
  $vyr.request_quit if args.state.tick_count == 155
end
RUBY
HOME="$TMP" SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
    "$TMP/install/tessaroven" "$TMP/game" >/dev/null 2>&1
mkdir -p "$ROOT/docs"
cp "$TMP/game/shot.png" "$ROOT/docs/sample_game.png"
echo "docs/sample_game.png written"
