#!/usr/bin/python3
"""Rebuilds assets/fonts/*.ttf: the embedded fonts cut down to the characters the program
shows, from the original files.

  scripts/subset_fonts.py [--jakarta DIR] [--mono DIR] [--out DIR]

Registering a font makes the font library read the whole file, and every registered file
stays in memory: only the glyphs the window can show are kept. Originals:
  --jakarta  the npm package @expo-google-fonts/plus-jakarta-sans@0.2.3, unpacked
             (default: fetched with `npm pack` into a temporary folder);
  --mono     the Debian package fonts-jetbrains-mono's folder
             (default: /usr/share/fonts/truetype/jetbrains-mono).
Needs Debian's python3-fonttools. The output is the same for the same originals.

Kept: the characters below (all the program's texts are English; anything else, such as a
phone's name in another script, is drawn by the system's fallback fonts), the glyphs the
features a shaper applies by itself reach from them (kerning, marks, contextual forms,
ligatures; not the stylistic sets and alternates nothing asks for), the hinting and
all the name records but the family's, which is written without spaces (glyph names are
dropped: nothing draws with them).
"""
import argparse
import os
import subprocess
import sys
import tarfile
import tempfile

from fontTools import subset
from fontTools.ttLib import TTFont

# Inclusive ranges of code points kept.
KEPT = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x017F),  # Latin-1 Supplement, Latin Extended-A
    (0x0192, 0x0192),  # ƒ
    (0x0218, 0x021B),  # Ș ș Ț ț
    (0x02C6, 0x02DD),  # spacing accents
    (0x0300, 0x036F),  # combining accents (names typed in decomposed form)
    (0x2000, 0x206F),  # General Punctuation (– — ’ … and the spaces)
    (0x20A0, 0x20CF),  # currency signs
    (0x2100, 0x214F),  # letterlike symbols (™ №)
    (0x2190, 0x21FF),  # arrows (key names, legends)
    (0x2212, 0x2212),  # minus
    (0x2248, 0x2248),  # ≈
    (0x2260, 0x2265),  # ≠ ≤ ≥
    (0x25CF, 0x25CF),  # ● (password echo)
    (0xFFFD, 0xFFFD),  # replacement character
]

JAKARTA = {  # output name: file in the npm package
    "PlusJakartaSans-Medium.ttf": "PlusJakartaSans_500Medium.ttf",
    "PlusJakartaSans-SemiBold.ttf": "PlusJakartaSans_600SemiBold.ttf",
    "PlusJakartaSans-Bold.ttf": "PlusJakartaSans_700Bold.ttf",
    "PlusJakartaSans-ExtraBold.ttf": "PlusJakartaSans_800ExtraBold.ttf",
}
FAMILIES = {"Plus Jakarta Sans": "PlusJakartaSans", "JetBrains Mono": "JetBrainsMono"}
RENAMED = {1, 3, 4, 16, 18, 21}  # family, unique id, full name, typographic/compatible/WWS family
MONO = ["JetBrainsMono-Medium.ttf", "JetBrainsMono-SemiBold.ttf", "JetBrainsMono-Bold.ttf"]


def subset_one(src, dst):
    options = subset.Options()
    # The features a shaper applies by itself (the subsetter's default list): the window
    # asks for no other (stylistic sets, small figures…), so their glyphs would never show.
    options.name_IDs = ["*"]
    options.name_legacy = True
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.legacy_kern = True
    options.hinting = True
    options.recalc_timestamp = False
    font = TTFont(src, recalcTimestamp=False)
    unicodes = [cp for lo, hi in KEPT for cp in range(lo, hi + 1)]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    # The family under the joined name the theme asks for: a system copy of the full
    # font (same family name) would otherwise be matched and read as well.
    for record in font["name"].names:
        if record.nameID in RENAMED:
            text = record.toUnicode()
            for spaced, joined in FAMILIES.items():
                text = text.replace(spaced, joined)
            record.string = text
    font.save(dst)
    print("%s: %d -> %d bytes" % (os.path.basename(dst), os.path.getsize(src), os.path.getsize(dst)))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--jakarta", help="unpacked npm package folder (with the .ttf files)")
    parser.add_argument("--mono", default="/usr/share/fonts/truetype/jetbrains-mono")
    parser.add_argument("--out", default=os.path.join(root, "assets", "fonts"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        jakarta = args.jakarta
        if not jakarta:
            subprocess.run(["npm", "pack", "--silent", "--pack-destination", tmp,
                            "@expo-google-fonts/plus-jakarta-sans@0.2.3"], check=True,
                           stdout=subprocess.DEVNULL)
            tarball = next(f for f in os.listdir(tmp) if f.endswith(".tgz"))
            with tarfile.open(os.path.join(tmp, tarball)) as tar:
                members = [m for m in tar.getmembers() if os.path.basename(m.name) in JAKARTA.values()]
                tar.extractall(tmp, members=members)
            jakarta = os.path.join(tmp, "package")
        for out, original in JAKARTA.items():
            subset_one(os.path.join(jakarta, original), os.path.join(args.out, out))
        for name in MONO:
            subset_one(os.path.join(args.mono, name), os.path.join(args.out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
