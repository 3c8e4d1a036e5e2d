#!/usr/bin/python3
"""Compares the program's BC4, BC5, BC6H and BC7 decoding with Pillow's DDS reader.

Usage: bc_reference.py DECODER WORKDIR
Writes DDS files of random and crafted blocks of every BC7 and BC6H mode (and BC4, BC5,
signed BC5) into WORKDIR, decodes them with DECODER (tovrel_decode_dds) and with Pillow, and
compares every pixel. Exit code 0 when all match, 1 on a mismatch, 77 when Pillow is missing.
"""
import os
import random
import re
import struct
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed: skipped")
    sys.exit(77)

BLOCKS_PER_CASE = 2048  # a 256 x 128 picture


def dds(width, height, data, dxgi=None, fourcc=None):
    """A DDS file: the 124-byte header, the DX10 header when dxgi is given, the blocks."""
    header = bytearray(b"DDS ") + bytearray(124)
    struct.pack_into("<IIIIIII", header, 4, 124, 0x1007, height, width, 0, 0, 1)
    struct.pack_into("<II4s", header, 76, 32, 4, b"DX10" if dxgi is not None else fourcc)
    struct.pack_into("<I", header, 108, 0x1000)
    if dxgi is not None:
        header += struct.pack("<IIIII", dxgi, 3, 0, 1, 0)
    return bytes(header) + data


def block_from_bits(fields):
    """16 bytes from (value, bit count) pairs, the first pair in the lowest bits."""
    value, pos = 0, 0
    for v, n in fields:
        value |= (v & ((1 << n) - 1)) << pos
        pos += n
    return value.to_bytes(16, "little")


def bc7_mode_block(rng, mode):
    """A random BC7 block of the given mode (8: the reserved all-zero first byte)."""
    rest = rng.getrandbits(128)
    if mode == 8:
        return (rest & ~0xFF).to_bytes(16, "little")
    value = (rest << (mode + 1)) | (1 << mode)
    return (value & ((1 << 128) - 1)).to_bytes(16, "little")


# BC6H header bit layouts (the format description's table of fields per mode, lowest bit
# first): used to craft blocks whose endpoints lie where the 8-bit mapping is not clamped.
BC6_FORMATS = {
    0: "m[1:0],g2[4],b2[4],b3[4],r0[9:0],g0[9:0],b0[9:0],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]",
    1: "m[1:0],g2[5],g3[4],g3[5],r0[6:0],b3[0],b3[1],b2[4],g0[6:0],b2[5],b3[2],g2[4],b0[6:0],b3[3],b3[5],b3[4],r1[5:0],g2[3:0],g1[5:0],g3[3:0],b1[5:0],b2[3:0],r2[5:0],r3[5:0]",
    2: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[4:0],r0[10],g2[3:0],g1[3:0],g0[10],b3[0],g3[3:0],b1[3:0],b0[10],b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]",
    6: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10],g3[4],g2[3:0],g1[4:0],g0[10],g3[3:0],b1[3:0],b0[10],b3[1],b2[3:0],r2[3:0],b3[0],b3[2],r3[3:0],g2[4],b3[3]",
    10: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10],b2[4],g2[3:0],g1[3:0],g0[10],b3[0],g3[3:0],b1[4:0],b0[10],b2[3:0],r2[3:0],b3[1],b3[2],r3[3:0],b3[4],b3[3]",
    14: "m[4:0],r0[8:0],b2[4],g0[8:0],g2[4],b0[8:0],b3[4],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]",
    18: "m[4:0],r0[7:0],g3[4],b2[4],g0[7:0],b3[2],g2[4],b0[7:0],b3[3],b3[4],r1[5:0],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],b3[1],b2[3:0],r2[5:0],r3[5:0]",
    22: "m[4:0],r0[7:0],b3[0],b2[4],g0[7:0],g2[5],g2[4],b0[7:0],g3[5],b3[4],r1[4:0],g3[4],g2[3:0],g1[5:0],g3[3:0],b1[4:0],b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]",
    26: "m[4:0],r0[7:0],b3[1],b2[4],g0[7:0],b2[5],g2[4],b0[7:0],b3[5],b3[4],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[5:0],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]",
    30: "m[4:0],r0[5:0],g3[4],b3[0],b3[1],b2[4],g0[5:0],g2[5],b2[5],b3[2],g2[4],b0[5:0],g3[5],b3[3],b3[5],b3[4],r1[5:0],g2[3:0],g1[5:0],g3[3:0],b1[5:0],b2[3:0],r2[5:0],r3[5:0]",
    3: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[9:0],g1[9:0],b1[9:0]",
    7: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[8:0],r0[10],g1[8:0],g0[10],b1[8:0],b0[10]",
    11: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[7:0],r0[10:11],g1[7:0],g0[10:11],b1[7:0],b0[10:11]",
    15: "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10:15],g1[3:0],g0[10:15],b1[3:0],b0[10:15]",
}
BC6_ENDPOINT_BITS = {0: 10, 1: 7, 2: 11, 6: 11, 10: 11, 14: 9, 18: 8, 22: 8, 26: 8, 30: 6,
                     3: 10, 7: 11, 11: 12, 15: 16}
BC6_RESERVED = (19, 23, 27, 31)


def bc6_block(rng, mode, signed, crafted):
    """A BC6H block of the given mode. Crafted blocks put endpoint 0 where the values shown
    are between 0 and 1 and keep the deltas small, so that no bit hides behind clamping."""
    if mode in BC6_RESERVED:
        value = (rng.getrandbits(123) << 5) | mode
        return value.to_bytes(16, "little")
    if not crafted:
        bits = 2 if mode < 2 else 5
        value = (rng.getrandbits(128 - bits) << bits) | mode
        return value.to_bytes(16, "little")
    epb = BC6_ENDPOINT_BITS[mode]
    top = (1 << epb) * (0.24 if signed else 0.48)
    values = {}
    for name in ("r0", "g0", "b0"):
        # Signed: at least 8, so that endpoint 0 plus a delta stays positive (see cases()).
        values[name] = rng.randrange(8 if signed else 0, int(top))
    for e in "123":
        for c in "rgb":
            values[c + e] = rng.getrandbits(16) if mode in (3, 30) else rng.choice(
                [rng.getrandbits(3), (1 << 16) - 1 - rng.getrandbits(3)])
    if mode in (3, 30):  # untransformed: every endpoint in range
        for e in "123":
            for c in "rgb":
                values[c + e] = rng.randrange(int(top))
    value, pos = 0, 0
    for token in BC6_FORMATS[mode].split(","):
        m = re.match(r"(\w\d?)\[(\d+)(?::(\d+))?\]", token)
        name, a = m.group(1), int(m.group(2))
        b = int(m.group(3)) if m.group(3) else a
        order = range(b, a + 1) if a >= b else range(b, a - 1, -1)
        for bit in order:
            v = mode if name == "m" else values[name]
            value |= ((v >> bit) & 1) << pos
            pos += 1
    value |= rng.getrandbits(128 - pos) << pos  # partition and indices
    return value.to_bytes(16, "little")


def cases(rng):
    """(name, file bytes, Pillow mode) of every comparison."""
    def picture(blocks, dxgi=None, fourcc=None, size=(256, 128)):
        return dds(size[0], size[1], b"".join(blocks), dxgi, fourcc)

    n = BLOCKS_PER_CASE
    for mode in range(9):
        yield "bc7-mode%d" % mode, picture([bc7_mode_block(rng, mode) for _ in range(n)], 98)
    # Every field at its extremes: all bits but the mode's set, and none.
    for mode in range(8):
        ones = bytes(b"\xff" * 16)
        value = (int.from_bytes(ones, "little") << (mode + 1)) | (1 << mode)
        full = (value & ((1 << 128) - 1)).to_bytes(16, "little")
        bare = (1 << mode).to_bytes(16, "little")
        yield "bc7-mode%d-extremes" % mode, picture([full, bare] * 8, 98, size=(16, 8))
    yield "bc7-odd-size", picture([bc7_mode_block(rng, rng.randrange(8)) for _ in range(15)],
                                  98, size=(18, 10))
    for signed, dxgi in ((False, 95), (True, 96)):
        for mode in sorted(BC6_FORMATS) + list(BC6_RESERVED):
            for crafted in (False, True):
                if crafted and mode in BC6_RESERVED:
                    continue
                # Pillow 9.4 does not sign-extend the transformed endpoints of signed blocks
                # (endpoint 0 plus a delta) when they have fewer than 16 bits, so a negative
                # sum shows as a large positive value there; the format description
                # sign-extends them, as the program does. Random signed blocks of those
                # modes are therefore not compared; crafted ones keep the sums positive.
                if signed and not crafted and mode not in (3, 15, 30) + BC6_RESERVED:
                    continue
                name = "bc6h%s-mode%d%s" % ("s" if signed else "", mode,
                                            "-crafted" if crafted else "")
                yield name, picture([bc6_block(rng, mode, signed, crafted) for _ in range(n)], dxgi)
    random_blocks = lambda size: [bytes(rng.getrandbits(8) for _ in range(size)) for _ in range(n)]
    yield "bc4-ati1", picture(random_blocks(8), fourcc=b"ATI1")
    yield "bc5-ati2", picture(random_blocks(16), fourcc=b"ATI2")
    yield "bc5-dx10", picture(random_blocks(16), 83)
    yield "bc5s-fourcc", picture(random_blocks(16), fourcc=b"BC5S")
    yield "bc5s-dx10", picture(random_blocks(16), 84)


def main():
    decoder, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)
    rng = random.Random(20261216)
    files = []
    for name, data in ((n, d) for n, d in cases(rng)):
        path = os.path.join(workdir, name + ".dds")
        with open(path, "wb") as f:
            f.write(data)
        files.append((name, path))
    result = subprocess.run([decoder] + [p for _, p in files])
    if result.returncode != 0:
        print("the decoder refused a file")
        return 1
    failures = 0
    for name, path in files:
        with open(path + ".rgba", "rb") as f:
            ours = f.read()
        width, height = struct.unpack_from("<II", ours)
        with Image.open(path) as image:
            image.load()
            theirs = image.convert("RGBA") if image.mode != "RGBA" else image
            expected = theirs.tobytes()
            if image.mode != "RGBA":  # no alpha in the format: shown opaque
                expected = bytes(v if i % 4 != 3 else 255 for i, v in enumerate(expected))
        if (width, height) != image.size or ours[8:] != expected:
            bad = [i // 4 for i in range(0, len(expected), 4)
                   if ours[8 + i:12 + i] != expected[i:i + 4]]
            first = bad[0] if bad else 0
            print("%s: %d of %d pixels differ; first at (%d, %d): ours %s, Pillow %s" % (
                name, len(bad), width * height, first % width, first // width,
                tuple(ours[8 + 4 * first:12 + 4 * first]), tuple(expected[4 * first:4 * first + 4])))
            failures += 1
        else:
            print("%s: %d pixels match" % (name, width * height))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
