"""Draws the update assistant's welcome picture and writes it as a GIF.

    python3 dvupdate_gif.py <output.gif>

A pale page, as the welcome texts stand on it: a cream gradient, vineyard rows running into
the distance at the bottom, and a bunch of grapes with a leaf in the lower right corner. Only
the standard library is used; the GIF is written with its own small LZW coder.
"""
import math
import sys

W, H = 420, 300


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def background(x, y):
    top, bottom = (252, 248, 239), (240, 228, 206)
    return lerp(top, bottom, y / (H - 1))


GRAPES = []
for row, count in enumerate([5, 4, 4, 3, 2, 1]):
    for i in range(count):
        cx = 318 + (i - (count - 1) / 2) * 19 + (row % 2) * 2
        cy = 150 + row * 17
        GRAPES.append((cx, cy, 10.5))
LEAF_CENTRE, LEAF_RADIUS, LEAF_TURN = (288, 112), 27.0, math.radians(-35)


def inside_leaf(x, y):
    # A vine leaf: five lobes around its stalk, turned to the upper left.
    dx, dy = x - LEAF_CENTRE[0], y - LEAF_CENTRE[1]
    angle = math.atan2(dy, dx) - LEAF_TURN + math.pi / 2
    reach = LEAF_RADIUS * (0.62 + 0.38 * abs(math.cos(2.5 * angle)))
    return math.hypot(dx, dy) <= reach


def sample(x, y):
    colour = background(x, y)
    # Vineyard rows: lines from a vanishing point above the horizon, pale green.
    horizon = 226
    if y > horizon:
        depth = (y - horizon) / (H - horizon)
        for k in range(-6, 7):
            vx = 210 + k * 90 * depth * 3.0
            if depth > 0.12 and abs(x - vx) < 0.5 + 2.0 * depth:
                colour = lerp(colour, (150, 170, 110), 0.35 + 0.3 * depth)
                break
        colour = lerp(colour, (214, 222, 186), 0.25 * depth)
    # Stem.
    if abs(x - 316) < 1.6 and 118 < y < 152:
        colour = (110, 84, 52)
    if inside_leaf(x, y):
        shade = max(0.0, 1.0 - math.hypot(x - 280, y - 100) / 40.0)
        colour = lerp((84, 124, 58), (132, 170, 88), shade)
        # Veins from the stalk to the lobes.
        dx, dy = x - LEAF_CENTRE[0], y - LEAF_CENTRE[1]
        angle = math.atan2(dy, dx) - LEAF_TURN + math.pi / 2
        if math.hypot(dx, dy) > 3 and abs(math.sin(2.5 * angle)) < 0.05:
            colour = lerp(colour, (190, 206, 150), 0.7)
    for cx, cy, r in reversed(GRAPES):
        d = math.hypot(x - cx, y - cy)
        if d <= r:
            light = max(0.0, 1.0 - math.hypot(x - (cx - 3.5), y - (cy - 3.5)) / (r * 1.3))
            colour = lerp((88, 20, 52), (178, 72, 118), light)
            if d > r - 1.1:
                colour = (62, 14, 38)
            break
    return colour


def render():
    pixels = []
    for y in range(H):
        row = []
        for x in range(W):
            acc = [0, 0, 0]
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                c = sample(x + sx, y + sy)
                for i in range(3):
                    acc[i] += c[i]
            row.append(tuple(v // 4 for v in acc))
        pixels.append(row)
    return pixels


def palette_of(pixels):
    counts = {}
    for row in pixels:
        for c in row:
            key = tuple(v & 0xFC for v in c)
            counts[key] = counts.get(key, 0) + 1
    colours = sorted(counts, key=lambda c: -counts[c])[:256]
    index = {}
    cache = {}
    for row in pixels:
        for c in row:
            key = tuple(v & 0xFC for v in c)
            if key in index:
                continue
            if key not in cache:
                cache[key] = min(range(len(colours)),
                                 key=lambda i: sum((colours[i][k] - key[k]) ** 2 for k in range(3)))
            index[key] = cache[key]
    return colours, index


def lzw(indices, min_size=8):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, next_code = min_size + 1, end + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    word = b""
    for i in indices:
        candidate = word + bytes([i])
        if candidate in table:
            word = candidate
            continue
        emit(table[word])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            size, next_code = min_size + 1, end + 1
        word = bytes([i])
    if word:
        emit(table[word])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def main():
    pixels = render()
    colours, index = palette_of(pixels)
    colours += [(0, 0, 0)] * (256 - len(colours))
    indices = [index[tuple(v & 0xFC for v in c)] for row in pixels for c in row]
    data = bytearray(b"GIF89a")
    data += W.to_bytes(2, "little") + H.to_bytes(2, "little") + bytes([0xF7, 0, 0])
    for c in colours:
        data += bytes(c)
    data += b","  + (0).to_bytes(2, "little") * 2 + W.to_bytes(2, "little") + H.to_bytes(2, "little") + b"\x00"
    data += b"\x08"
    coded = lzw(indices)
    for i in range(0, len(coded), 255):
        block = coded[i:i + 255]
        data += bytes([len(block)]) + block
    data += b"\x00;"
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
