#!/usr/bin/python3
"""Writes two CMYK JPEGs of four flat 8 x 8 patches of known CMYK values (given as arguments,
four values each, patches left to right, top to bottom) into the folder given first:

  stored-inverted.jpg  the values stored inverted, as Adobe's writers store them (PIL's own way
                       of writing CMYK: it inverts on the way out), to be undone by a Decode
                       array of [1 0 1 0 1 0 1 0]
  stored-plain.jpg     the values stored as they are (inverted before PIL inverts them again)

Both carry the APP14 Adobe marker that libjpeg writes for every CMYK JPEG. Run with Debian's
python3 (python3-pil)."""
import sys

from PIL import Image, ImageChops


def main(folder, values):
    patches = [tuple(values[i:i + 4]) for i in range(0, 16, 4)]
    picture = Image.new("CMYK", (16, 16))
    for index, patch in enumerate(patches):
        x, y = (index % 2) * 8, (index // 2) * 8
        picture.paste(patch, (x, y, x + 8, y + 8))
    picture.save(f"{folder}/stored-inverted.jpg", "JPEG", quality=100, subsampling=0)
    ImageChops.invert(picture).save(f"{folder}/stored-plain.jpg", "JPEG", quality=100, subsampling=0)


if __name__ == "__main__":
    main(sys.argv[1], [int(v) for v in sys.argv[2:18]])
