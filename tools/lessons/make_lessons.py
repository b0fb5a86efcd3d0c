#!/usr/bin/env python3
"""Makes the built-in lesson videos (resources/lessons/learn-*.mp4).

espeak-ng narrates each lesson's transcript, one slide per line: a title slide, then each line's
text over a plain background or, with --screens, over a screenshot of the real screen that the
Xvfb tests save (grid.png). ffmpeg writes H.264 + AAC, 960x540, 10 fps, padded to
the lesson's length. The transcripts are read from src/settings/CatalogueValues.cpp, so the
narration always matches what the player shows.

Every line of text is wrapped (and, for a word too long for the frame, made smaller) by its
measured width in the font it is drawn with, and centred on its own, so it stays inside the frame
with MARGIN on either side.

Needs espeak-ng, ffmpeg (with libx264), ffprobe and ImageMagick's convert (to measure text); only
to regenerate the videos, never to build. Each output is checked: length within 0.5 s of the
lesson's, a frame at 3.0 s that is not one flat colour, at most 1 MB, and in a frame every half
second nothing drawn in the side margins where text would be cut.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CATALOGUE = os.path.join(ROOT, "src", "settings", "CatalogueValues.cpp")
OUT = os.path.join(ROOT, "resources", "lessons")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WIDTH, HEIGHT, FPS = 960, 540, 10
TITLE_SECONDS = 2.5
GAP_SECONDS = 0.35
MAX_BYTES = 1_000_000
# Text keeps this far from the frame's left and right edges.
MARGIN = 48
LINE_SPACING = 1.3
# Over a screen, text sits on a dark band across the frame from here down.
BAND_TOP = int(HEIGHT * 0.62)
EXPECTED_LINES = {"meet-helperwick": 11, "voice-dictation": 13, "translate": 12}


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def read_catalogue():
    """The lessons of LearnLesson::catalogue(): id, title, subtitle, seconds, resource, lines."""
    source = open(CATALOGUE, encoding="utf-8").read()
    body = source[source.index("LearnLesson::catalogue()"):]
    body = body[: body.index("return lessons;")]
    lessons = []
    # Each lesson starts at "{QStringLiteral(" at the start of an entry.
    for chunk in re.split(r"\n\s*\{QStringLiteral\(", body)[1:]:
        literals = []
        for group in re.finditer(r'QStringLiteral\(((?:\s*"(?:[^"\\]|\\.)*"\s*)+)\)',
                                 'QStringLiteral(' + chunk):
            parts = re.findall(r'"((?:[^"\\]|\\.)*)"', group.group(1))
            literals.append("".join(parts).encode().decode("unicode_escape").encode("latin-1")
                            .decode("utf-8"))
        seconds = int(re.search(r",\s*(\d+),\s*QStringLiteral", chunk).group(1))
        lesson_id, title, subtitle, resource = literals[0], literals[1], literals[2], literals[3]
        has_poster_title = "std::nullopt" not in chunk.split("{", 1)[0]
        lines = literals[6:] if has_poster_title else literals[5:]
        lessons.append(dict(id=lesson_id, title=title, subtitle=subtitle, seconds=seconds,
                            resource=resource, lines=lines))
    for lesson in lessons:
        want = EXPECTED_LINES.get(lesson["id"])
        if want is not None and len(lesson["lines"]) != want:
            sys.exit(f"{lesson['id']}: read {len(lesson['lines'])} transcript lines, want {want}")
    return lessons


def wav_seconds(path):
    out = run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path)
    return float(json.loads(out.stdout)["format"]["duration"])


def narrate(lines, work, speed):
    paths = []
    for i, line in enumerate(lines):
        path = os.path.join(work, f"line{i:02d}.wav")
        run("espeak-ng", "-v", "en-us", "-s", str(speed), "-w", path, line)
        paths.append(path)
    return paths


_widths = {}


def text_width(text, size, bold):
    """The drawn width of `text` in pixels, measured with the font ffmpeg draws it with."""
    key = (text, size, bold)
    if key not in _widths:
        out = run("convert", "-font", FONT_BOLD if bold else FONT, "-pointsize", str(size),
                  "label:" + text.replace("%", "%%").replace("\\", "\\\\"), "-trim", "-format", "%w",
                  "info:")
        _widths[key] = int(out.stdout.strip() or 0)
    return _widths[key]


def fit(text, size, bold, width=WIDTH - 2 * MARGIN):
    """`text` wrapped into lines no wider than `width`, and the font size that allows it: the
    size asked for, smaller only when a single word would not fit."""
    while True:
        lines, line = [], ""
        for word in text.split():
            candidate = f"{line} {word}" if line else word
            if not line or text_width(candidate, size, bold) <= width:
                line = candidate
            else:
                lines.append(line)
                line = word
        if line:
            lines.append(line)
        if all(text_width(l, size, bold) <= width for l in lines) or size <= 12:
            return lines, size
        size -= 2


def slide(work, name, seconds, blocks, background):
    """One still segment of `seconds` with `blocks` ((text, size, bold), one under another, a blank
    line between) centred line by line, as an H.264 file."""
    out = os.path.join(work, name + ".mp4")
    if background:
        inputs = ["-loop", "1", "-framerate", str(FPS), "-t", f"{seconds:.3f}", "-i", background]
        frame = (f"scale={WIDTH}:{HEIGHT}:force_original_aspect_ratio=increase,"
                 f"crop={WIDTH}:{HEIGHT},drawbox=x=0:y={BAND_TOP}:w=iw:h={HEIGHT - BAND_TOP}:"
                 f"color=0x1D1D1F@0.78:t=fill,")
        area = (BAND_TOP, HEIGHT)
        colour = "white"
    else:
        inputs = ["-f", "lavfi", "-t", f"{seconds:.3f}", "-i",
                  f"color=c=0xF7F7F9:s={WIDTH}x{HEIGHT}:r={FPS}"]
        frame = ("drawbox=x=0:y=0:w=iw:h=8:color=0x007AFF:t=fill,"
                 "drawbox=x=60:y=ih-70:w=iw-120:h=2:color=0xDDDDE1:t=fill,")
        area = (8, HEIGHT - 70)
        colour = "0x1D1D1F"
    placed = []  # (text, size, bold, top)
    y = 0.0
    for i, (text, size, bold) in enumerate(blocks):
        lines, size = fit(text, size, bold)
        if i:
            y += size * LINE_SPACING * 0.6
        for line in lines:
            placed.append((line, size, bold, y))
            y += size * LINE_SPACING
    top = area[0] + (area[1] - area[0] - y) / 2
    draws = []
    for i, (line, size, bold, offset) in enumerate(placed):
        text_path = os.path.join(work, f"{name}-{i}.txt")
        with open(text_path, "w", encoding="utf-8") as f:
            f.write(line)
        draws.append(f"drawtext=fontfile={FONT_BOLD if bold else FONT}:textfile={text_path}:"
                     f"fontsize={size}:fontcolor={colour}:x=(w-text_w)/2:y={top + offset:.0f}")
    vf = frame + ",".join(draws) + ",format=yuv420p"
    run("ffmpeg", "-y", "-v", "error", *inputs, "-vf", vf, "-r", str(FPS), "-c:v", "libx264",
        "-preset", "veryslow", "-tune", "stillimage", "-crf", "28", out)
    return out


def make(lesson, screens, keep):
    work = tempfile.mkdtemp(prefix="lesson-")
    try:
        budget = lesson["seconds"] - TITLE_SECONDS - 1.0
        speed = 165
        while True:
            wavs = narrate(lesson["lines"], work, speed)
            lengths = [wav_seconds(p) for p in wavs]
            total = sum(lengths) + GAP_SECONDS * len(lengths)
            if total <= budget or speed >= 260:
                break
            speed = int(speed * total / budget) + 5
        if total > budget:
            sys.exit(f"{lesson['id']}: narration of {total:.1f} s does not fit")
        backgrounds = []
        if screens:
            for name in ("grid.png",):
                path = os.path.join(screens, name)
                if os.path.exists(path):
                    backgrounds.append(path)
        segments = [slide(work, "title", TITLE_SECONDS,
                          [(lesson["title"], 40, True), (lesson["subtitle"], 30, False)], None)]
        for i, (line, length) in enumerate(zip(lesson["lines"], lengths)):
            seconds = length + GAP_SECONDS
            if i == len(lengths) - 1:
                seconds = lesson["seconds"] - TITLE_SECONDS - sum(lengths[:-1]) \
                    - GAP_SECONDS * (len(lengths) - 1)
            background = backgrounds[i % len(backgrounds)] if backgrounds else None
            segments.append(slide(work, f"s{i:02d}", seconds,
                                  [(line, 30 if background else 34, False)], background))
        listing = os.path.join(work, "segments.txt")
        with open(listing, "w") as f:
            for s in segments:
                f.write(f"file '{s}'\n")
        # Narration: silence under the title, each line followed by a short pause.
        audio_list = os.path.join(work, "audio.txt")
        silence = os.path.join(work, "title.wav")
        gap = os.path.join(work, "gap.wav")
        run("ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-t", str(TITLE_SECONDS), "-i",
            "anullsrc=r=22050:cl=mono", silence)
        run("ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-t", str(GAP_SECONDS), "-i",
            "anullsrc=r=22050:cl=mono", gap)
        with open(audio_list, "w") as f:
            f.write(f"file '{silence}'\n")
            for w in wavs:
                f.write(f"file '{w}'\nfile '{gap}'\n")
        out = os.path.join(OUT, lesson["resource"] + ".mp4")
        run("ffmpeg", "-y", "-v", "error", "-f", "concat", "-safe", "0", "-i", listing,
            "-f", "concat", "-safe", "0", "-i", audio_list,
            "-map", "0:v", "-map", "1:a", "-c:v", "copy",
            "-af", f"aresample=22050,apad", "-c:a", "aac", "-b:a", "40k", "-ac", "1",
            "-t", str(lesson["seconds"]), "-movflags", "+faststart", out)
        check(lesson, out)
        return out
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def frames(path, every):
    """Grey frames of the video, one each `every` seconds, as rows of bytes."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"fps=1/{every}",
                          "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         check=True, capture_output=True).stdout
    size = WIDTH * HEIGHT
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def text_in_margins(frame):
    """Whether anything the slides draw as text lies in the side margins. Plain slides draw dark
    text on a light ground (below the top bar); slides over a screen draw white text on the dark
    band across the lower part."""
    def pixels(rows):
        for y in rows:
            row = frame[y * WIDTH:(y + 1) * WIDTH]
            yield from row[:MARGIN]
            yield from row[WIDTH - MARGIN:]
    plain = frame[HEIGHT // 2 * WIDTH + 2] > 200
    if plain:
        return any(p < 160 for p in pixels(range(12, HEIGHT)))
    return any(p > 150 for p in pixels(range(BAND_TOP, HEIGHT)))


def check(lesson, path):
    length = wav_seconds(path)
    if abs(length - lesson["seconds"]) > 0.5:
        sys.exit(f"{path}: {length:.2f} s, want {lesson['seconds']} ± 0.5")
    size = os.path.getsize(path)
    if size > MAX_BYTES:
        sys.exit(f"{path}: {size} bytes, more than {MAX_BYTES}")
    frame = subprocess.run(["ffmpeg", "-v", "error", "-ss", "3.0", "-i", path, "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                           check=True, capture_output=True).stdout
    if not frame or min(frame) == max(frame):
        sys.exit(f"{path}: the frame at 3.0 s is one flat colour")
    sampled = frames(path, 0.5)
    for i, shown in enumerate(sampled):
        if text_in_margins(shown):
            sys.exit(f"{path}: text reaches the frame's edge at {i * 0.5:.1f} s")
    print(f"{os.path.relpath(path, ROOT)}: {length:.2f} s, {size} bytes, frame at 3.0 s "
          f"spans grey {min(frame)}..{max(frame)}, {len(sampled)} frames inside the margins")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screens", help="folder with grid.png from the x11 tests")
    parser.add_argument("--check", action="store_true", help="only check the committed videos")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    lessons = read_catalogue()
    if args.check:
        for lesson in lessons:
            check(lesson, os.path.join(OUT, lesson["resource"] + ".mp4"))
        return
    for tool in ("espeak-ng", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed to make the lesson videos")
    os.makedirs(OUT, exist_ok=True)
    for lesson in lessons:
        make(lesson, args.screens, args.keep)


if __name__ == "__main__":
    main()
