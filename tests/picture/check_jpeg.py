#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The stored picture's headers as PIL reads them: the calculator relies on
its size, and its coarse quantisation and subsampling are part of how it
looks. The marker sequence and the Huffman tables, which PIL does not show,
are JpegStructureTest's.
  check_jpeg.py PICTURE [unittest options]"""

import os
import sys
import unittest

from PIL import Image, JpegImagePlugin

PICTURE = None


class Headers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = Image.open(PICTURE)
        cls.image.load()  # decodes the scan: a damaged one raises here

    def test_jfif_1_01_without_thumbnail(self):
        info = self.image.info
        self.assertEqual(info.get("jfif_version"), (1, 1))
        self.assertEqual(self.image.applist, [("APP0", self.image.applist[0][1])], "APP0 alone")
        self.assertEqual(len(self.image.applist[0][1]), 14, "a JFIF header without thumbnail is 14 bytes")
        self.assertIn(info.get("jfif_unit"), (0, 1), "density units")
        x_density, y_density = info.get("jfif_density")
        if info["jfif_unit"] == 1:
            self.assertIn(x_density, (72, 96), "dpi")
        self.assertEqual(x_density, y_density, "square pixels")

    def test_2560_by_1440_baseline_eight_bit_ycbcr_subsampled_420(self):
        image = self.image
        self.assertEqual((image.format, image.mode, image.size, image.bits), ("JPEG", "RGB", (2560, 1440), 8))
        self.assertNotIn("progressive", image.info)
        # (component, horizontal, vertical sampling, quantisation table):
        # Y 2x2 on the luma table, Cb and Cr 1x1 on the chroma one.
        self.assertEqual(image.layer, [(1, 2, 2, 0), (2, 1, 1, 1), (3, 1, 1, 1)])
        self.assertEqual(JpegImagePlugin.get_sampling(image), 2, "4:2:0")

    def test_every_quantisation_value_is_255(self):
        tables = self.image.quantization
        self.assertEqual(sorted(tables), [0, 1], "one table for luma, one for chroma")
        for table, values in tables.items():
            with self.subTest(table=table):
                self.assertEqual(list(values), [255] * 64)

    def test_size_is_about_sixty_kilobytes(self):
        # The picture is mostly white; with this quantisation and Huffman
        # coding each 16x16 macroblock costs at least four bytes, 57,600 in all.
        self.assertTrue(50_000 <= os.path.getsize(PICTURE) <= 75_000, os.path.getsize(PICTURE))


if __name__ == "__main__":
    PICTURE = sys.argv.pop(1)
    unittest.main(verbosity=2)
