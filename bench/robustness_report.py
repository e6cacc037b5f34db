#!/usr/bin/env python3
"""Robustness report: marks a set of clips, puts each through the attacks
below (ffmpeg and sox), decodes it, and prints a table of attack by exact
payloads found, wrong payloads shown and false positives on the same attacks
applied to the unmarked clips. A decoder built with -DSNVL_TRIAL_VERDICTS=ON
(bench/build_trial_decoder.sh) also tells what the result selection without
the doubt weighing would have reported on the same decode; the table then
shows those counts too.

Clip sets: generated music-like stereo clips (snvl_make_sample), and 30 s
excerpts of the music of Debian's neverball-common when it is installed
(/usr/share/games/neverball/bgm/*.ogg; skipped when absent).

usage: bench/robustness_report.py [--build DIR] [--clips N] [--bytes B]
                                  [--jobs J] [--music-dir DIR] [--seed S]
                                  [--starts T,T,...] [--attacks REGEX]
Other seeds and starts give clips that were kept out of tuning.
Needs python3 (standard library only), ffmpeg and sox.
"""
import argparse
import concurrent.futures
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

RESULT = re.compile(r"Found watermark: 0x([0-9A-F]+) \((-?\d+)%\)")
TRIAL = re.compile(r"trial: unguarded (?:0x([0-9A-F]+)|none)")


def run(args, **kw):
    """Runs a tool; raises with its output when it fails. sox runs with its
    dither generator seeded (-R), so that a second report hears the same
    audio."""
    if os.path.basename(args[0]) == "sox":
        args = [args[0], "-R"] + list(args[1:])
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if p.returncode != 0:
        raise RuntimeError(" ".join(args) + " failed:\n" + p.stdout)
    return p.stdout


def rms(sox, path):
    out = run([sox, path, "-n", "stat"])
    return float(re.search(r"RMS +amplitude: +([0-9.eE+-]+)", out).group(1))


def channels(path):
    return int(run(["soxi", "-c", path]).strip())


def add_noise(sox, src, dst, snr_db, color):
    """Mixes white or pink noise into src at the given SNR (RMS over all channels)."""
    noise = dst + ".noise.wav"
    duration = run(["soxi", "-D", src]).strip()
    run([sox, "-n", "-r", "44100", "-c", str(channels(src)), "-b", "16", noise,
         "synth", duration, color + "noise", "vol", "0.5"])
    gain = rms(sox, src) / rms(sox, noise) / (10 ** (snr_db / 20))
    run([sox, "-m", "-v", "1", src, "-v", "%.6f" % gain, noise, dst])
    os.remove(noise)


def sox_effect(*effect):
    def apply(tools, src, dst):
        run([tools["sox"], src, dst + ".wav"] + list(effect))
        return dst + ".wav"
    return apply


def ffmpeg_codec(ext, *codec):
    def apply(tools, src, dst):
        run([tools["ffmpeg"], "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", src]
            + list(codec) + [dst + ext])
        return dst + ext
    return apply


def noise_attack(snr_db):
    def apply(tools, src, dst):
        add_noise(tools["sox"], src, dst + ".wav", snr_db, "white")
        return dst + ".wav"
    return apply


def over_the_air(reverberance, snr_db, drift):
    """A loudspeaker and a microphone in a room: band limit, reverberation,
    room noise, a recorder at 48000 Hz whose clock runs a little off."""
    def apply(tools, src, dst):
        sox = tools["sox"]
        room = dst + ".room.wav"
        run([sox, src, room, "sinc", "150-7000", "reverb", str(reverberance), "50", "60", "50", "5",
             "speed", str(drift)])
        noisy = dst + ".noisy.wav"
        add_noise(sox, room, noisy, snr_db, "pink")
        run([sox, noisy, dst + ".wav", "rate", "48000"])
        os.remove(room)
        os.remove(noisy)
        return dst + ".wav"
    return apply


# name, how to make the attacked file, extra decoder options
ATTACKS = [
    ("none", lambda tools, src, dst: src, []),
    ("MP3 128 kbit/s (decoder converts)", ffmpeg_codec(".mp3", "-c:a", "libmp3lame", "-b:a", "128k"), []),
    ("MP3 64 kbit/s (decoder converts)", ffmpeg_codec(".mp3", "-c:a", "libmp3lame", "-b:a", "64k"), []),
    ("Ogg Vorbis q3 (decoder converts)", ffmpeg_codec(".ogg", "-c:a", "libvorbis", "-q:a", "3"), []),
    ("resampled to 48000 Hz", sox_effect("rate", "48000"), []),
    ("resampled to 22050 Hz", sox_effect("rate", "22050"), []),
    ("0.1% faster", sox_effect("speed", "1.001"), []),
    ("0.1% slower", sox_effect("speed", "0.999"), []),
    ("1% faster, -time_stretch=1.5", sox_effect("speed", "1.01"), ["-time_stretch=1.5"]),
    ("1% slower, -time_stretch=1.5", sox_effect("speed", "0.99"), ["-time_stretch=1.5"]),
    ("white noise at 20 dB SNR", noise_attack(20), []),
    ("15 s excerpt at 6.1234 s", sox_effect("trim", "6.1234", "15"), []),
    ("stereo downmixed to mono", sox_effect("channels", "1"), []),
    ("telephone: mono, 300-3400 Hz at 8000 Hz", sox_effect("channels", "1", "sinc", "300-3400", "rate", "8000",
                                                           "rate", "44100"), []),
    ("Opus 32 kbit/s (decoder converts)", ffmpeg_codec(".opus", "-c:a", "libopus", "-b:a", "32k"), []),
    ("over the air, mild", over_the_air(30, 30, 1.0003), []),
    ("over the air, hard", over_the_air(70, 20, 0.9995), []),
]


def decode(tools, path, nbytes, options):
    args = [tools["dec"], path, str(nbytes), "-nosplash", "-silent",
            "-ffmpeg_path=" + tools["ffmpeg"], "-tmp_file=" + path + ".converted.wav"] + options
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=1800)
    lines = [line for line in p.stdout.splitlines() if line.strip() and not TRIAL.fullmatch(line)]
    trials = [TRIAL.fullmatch(line) for line in p.stdout.splitlines() if TRIAL.fullmatch(line)]
    # The unguarded verdict: the first trial line that found something, if any.
    found = [t.group(1) for t in trials if t.group(1)]
    unguarded = None if not trials else (found[0] if found else "")
    last = lines[-1] if lines else ""
    m = RESULT.fullmatch(last)
    if p.returncode != 0:
        return ("error", last, unguarded)
    return ("found", m.group(1), unguarded) if m else ("none", last, unguarded)


def make_generated(tools, work, count, first_seed):
    """Stereo whose channels share most of their content (a side signal 17 dB
    down), as in most music."""
    clips = []
    for i in range(count):
        mid, side = (os.path.join(work, "g%d_%s.wav" % (i, part)) for part in ("mid", "side"))
        for path, seed in ((mid, first_seed + 2 * i), (side, first_seed + 1 + 2 * i)):
            run([tools["gen"], path, "-seconds=30", "-rate=44100", "-channels=1", "-format=s16",
                 "-kind=music", "-seed=%d" % seed])
        path = os.path.join(work, "generated%d.wav" % i)
        run([tools["sox"], "-M", mid, side, path, "remix", "1v0.7,2v0.1", "1v0.7,2v-0.1"])
        os.remove(mid)
        os.remove(side)
        clips.append(path)
    return clips


def make_excerpts(tools, work, music_dir, starts):
    """30 s excerpts from each start (seconds) on, as far as the track goes."""
    clips = []
    for i, ogg in enumerate(sorted(glob.glob(os.path.join(music_dir, "*.ogg")))):
        duration = float(run(["soxi", "-D", ogg]).strip())
        for j, start in enumerate(s for s in starts if s + 30 <= duration):
            path = os.path.join(work, "music%d_%d.wav" % (i, j))
            run([tools["ffmpeg"], "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-ss", str(start),
                 "-t", "30", "-i", ogg, "-ar", "44100", "-ac", "2", "-sample_fmt", "s16", path])
            clips.append(path)
    return clips


def evaluate(tools, clips, nbytes, jobs, work, attacks):
    """Per attack: [exact, wrong, errors, total, false positives, unmarked total,
    and without the doubt weighing: exact, wrong, false positives, decodes
    that told it]."""
    rng = random.Random(7)
    jobs_list = []
    for c, clip in enumerate(clips):
        payload = "".join(rng.choice("0123456789ABCDEF") for _ in range(2 * nbytes))
        marked = clip[:-4] + "_marked.wav"
        run([tools["enc"], clip, marked, payload, "-nosplash", "-silent"])
        for a, (name, apply, options) in enumerate(ATTACKS):
            if a not in attacks:
                continue
            for source, expected in ((marked, payload), (clip, None)):
                dst = os.path.join(work, "c%d_a%d_%s" % (c, a, "m" if expected else "u"))
                jobs_list.append((a, source, dst, apply, options, expected))

    def one(job):
        a, source, dst, apply, options, expected = job
        attacked = apply(tools, source, dst)
        outcome = decode(tools, attacked, nbytes, options)
        if attacked != source:
            os.remove(attacked)
        return a, expected, outcome

    table = [[0] * 10 for _ in ATTACKS]
    notes = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for a, expected, (kind, text, unguarded) in pool.map(one, jobs_list):
            row = table[a]
            if unguarded is not None:
                row[9] += 1
                if unguarded and expected is None:
                    row[8] += 1
                elif unguarded:
                    row[6 if unguarded == expected else 7] += 1
            if expected is None:
                row[5] += 1
                if kind == "found":
                    row[4] += 1
                    notes.append("false positive under '%s': %s" % (ATTACKS[a][0], text))
                elif kind == "error":
                    notes.append("error on unmarked clip under '%s': %s" % (ATTACKS[a][0], text))
                continue
            row[3] += 1
            if kind == "found" and text == expected:
                row[0] += 1
            elif kind == "found":
                row[1] += 1
                notes.append("wrong payload under '%s': %s, embedded %s" % (ATTACKS[a][0], text, expected))
            elif kind == "error":
                row[2] += 1
                notes.append("error under '%s': %s" % (ATTACKS[a][0], text))
    return table, notes


def print_table(title, table, notes, attacks):
    trial = all(r[9] == r[3] + r[5] for a, r in enumerate(table) if a in attacks)
    print("\n" + title + "\n")
    extra = " without doubt weighing: exact / wrong / false positives |" if trial else ""
    print("| attack | marked: exact payload | wrong payload | unmarked: false positives |" + extra)
    print("|---|---|---|---|" + ("---|" if trial else ""))
    rows = [(name, r) for a, ((name, _, _), r) in enumerate(zip(ATTACKS, table)) if a in attacks]
    rows.append(("**all**", [sum(r[k] for r in table) for k in range(10)]))
    for name, (exact, wrong, errors, total, fp, utotal, u_exact, u_wrong, u_fp, _) in rows:
        err = " (%d errors)" % errors if errors else ""
        line = "| %s | %d/%d%s | %d | %d/%d |" % (name, exact, total, err, wrong, fp, utotal)
        if trial:
            line += " %d / %d / %d |" % (u_exact, u_wrong, u_fp)
        print(line)
    for note in notes:
        print("  - " + note)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--clips", type=int, default=12, help="generated clips (default 12)")
    parser.add_argument("--bytes", type=int, default=4, help="payload size in bytes (default 4)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--music-dir", default="/usr/share/games/neverball/bgm")
    parser.add_argument("--seed", type=int, default=101, help="first seed of the generated clips (default 101)")
    parser.add_argument("--starts", default="10,40,70",
                        help="starts of the excerpts of real music in seconds (default 10,40,70)")
    parser.add_argument("--attacks", default="", help="only the attacks whose names match this regex")
    o = parser.parse_args()
    attacks = {a for a, (name, _, _) in enumerate(ATTACKS) if re.search(o.attacks, name)}
    starts = [float(s) for s in o.starts.split(",")]

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.join(root, o.build) if not os.path.isabs(o.build) else o.build
    tools = {"enc": os.path.join(build, "snvl_enc"), "dec": os.path.join(build, "snvl_dec"),
             "gen": os.path.join(build, "snvl_make_sample"),
             "ffmpeg": shutil.which("ffmpeg"), "sox": shutil.which("sox")}
    missing = [k for k, v in tools.items() if not v or not os.access(v, os.X_OK)]
    if missing or not shutil.which("soxi"):
        sys.exit("missing: %s (build first; ffmpeg and sox come from scripts/setup.sh)"
                 % ", ".join(missing or ["soxi"]))

    with tempfile.TemporaryDirectory() as work:
        print("Robustness of %d-byte payloads, normal mode, default density and aggressiveness" % o.bytes)
        generated = make_generated(tools, work, o.clips, o.seed)
        table, notes = evaluate(tools, generated, o.bytes, o.jobs, work, attacks)
        print_table("Generated music-like clips (%d x 30 s stereo)" % len(generated), table, notes, attacks)

        if os.path.isdir(o.music_dir):
            excerpts = make_excerpts(tools, work, o.music_dir, starts)
            if excerpts:
                table, notes = evaluate(tools, excerpts, o.bytes, o.jobs, work, attacks)
                print_table("Real music (%d x 30 s stereo excerpts from %s)" % (len(excerpts), o.music_dir), table,
                            notes, attacks)
        else:
            print("\n%s not found (Debian package neverball-common): real music skipped" % o.music_dir)


if __name__ == "__main__":
    main()
