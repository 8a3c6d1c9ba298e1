#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks the calculator's Windows resources: the manifest, the MAINICON group
with its images, and the version block.
  --rc calculator.rc   compiles the script with windres and reads the .res;
                       exits 77 (skipped) when there is no windres to run
  --include DIR        (with --rc, repeatable) where the files that the
                       build makes for the script are: headers, manifest
  --exe calculator.exe reads them back from the executable's resource
                       section, and checks that it imports only DLLs that
                       ship with Windows
  --carries FILE       (with --exe, repeatable) the executable holds the
                       file's bytes as they are: files that the program's
                       own resources store uncompressed"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import pefile

import calcfacts
import checkmain

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SKIPPED = 77

# The style's colours: where the 32-bit image of a size shows one, the 8-bit
# image shows it exactly, not shifted to a near colour of its palette.
STYLE_COLOURS = set(calcfacts.COLOURS.values())
# The icon's images: every size in 32 bits, those up to 64 px in 8 bits too.
ICON_IMAGES = sorted([(n, 8) for n in calcfacts.ICON_SIZES if n <= 64] + [(n, 32) for n in calcfacts.ICON_SIZES])
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

ARGS = None
RESOURCES = None  # {(type, name): (language, bytes)}
IMAGE = None  # PeFile that holds them: the executable, or a DLL of the script's
EXE = None  # PeFile, when checking an executable


# ---- PE reading ---------------------------------------------------------

class PeFile:
    """A 64-bit PE image, as pefile reads it: the parts that the checks need."""

    def __init__(self, data):
        self.data = data
        self.pe = pefile.PE(data=data, fast_load=True)
        header = self.pe.OPTIONAL_HEADER
        if header.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS:
            raise ValueError("not a PE32+ image")
        self.machine = self.pe.FILE_HEADER.Machine
        self.timestamp = self.pe.FILE_HEADER.TimeDateStamp
        self.subsystem = header.Subsystem
        self.pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY[name] for name in (
            "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT",
            "IMAGE_DIRECTORY_ENTRY_RESOURCE")])

    def imported_dlls(self):
        """Names of the DLLs the image loads at start and on first use."""
        return [entry.dll.decode("ascii")
                for kind in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT")
                for entry in getattr(self.pe, kind, [])]

    def resources(self):
        """{(type, name): (language, bytes)}; a name is an ordinal or a string."""
        found = {}
        directory = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        for rtype in directory.entries if directory else []:
            for name in rtype.directory.entries:
                key = (rtype.id, name.id if name.name is None else str(name.name))
                for language in name.directory.entries:
                    if key in found:
                        raise ValueError("resource %r/%r appears twice" % key)
                    leaf = language.data.struct
                    found[key] = (language.id, self.pe.get_data(leaf.OffsetToData, leaf.Size))
        return found

    def version(self):
        """The version block: (VS_FIXEDFILEINFO, {table key: {name: value}},
        [(language, code page)] of VarFileInfo), or None for none pefile can read."""
        if not getattr(self.pe, "VS_VERSIONINFO", None):
            return None
        tables, translations = {}, []
        for block in self.pe.FileInfo[0]:
            for table in getattr(block, "StringTable", []):
                tables[table.LangID.decode("ascii")] = {
                    k.decode("utf-8"): v.decode("utf-8") for k, v in table.entries.items()}
            for var in getattr(block, "Var", []):
                words = var.entry.get(b"Translation", "").split()
                translations += [(int(words[i], 16), int(words[i + 1], 16)) for i in range(0, len(words), 2)]
        return self.pe.VS_FIXEDFILEINFO[0], tables, translations


# ---- compiling ---------------------------------------------------------

def preprocessor_options(windres):
    """windres runs <prefix>gcc -E by default; without a mingw compiler the
    host's C preprocessor does the same job."""
    prefix = os.path.basename(windres)[: -len("windres")]
    if shutil.which(prefix + "gcc"):
        return []
    for program in ("cpp", "gcc"):
        found = shutil.which(program)
        if found:
            return ["--preprocessor=" + found] + (
                ["--preprocessor-arg=-E", "--preprocessor-arg=-xc"] if program == "gcc" else [])
    raise RuntimeError("windres needs a C preprocessor: neither %sgcc nor cpp nor gcc" % prefix)


def compile_rc(windres, rc, include_dirs, work_dir):
    """The script's resources in a DLL of nothing else, linked by the ld
    beside windres (binutils-mingw-w64 has both), for pefile to read."""
    obj, dll = os.path.join(work_dir, "calculator.o"), os.path.join(work_dir, "resources.dll")
    includes = ["-I" + os.path.abspath(d) for d in include_dirs]
    ld = windres[: -len("windres")] + "ld"
    # Run from elsewhere, as a build does: paths in the script resolve
    # against the script's own directory.
    for command in ([windres, *preprocessor_options(windres), *includes, "-i", rc, "-O", "coff", "-o", obj],
                    [ld, "--dll", "--entry=0", "-o", dll, obj]):
        result = subprocess.run(command, cwd=work_dir, capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError("%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    with open(dll, "rb") as f:
        return f.read()


# ---- checks ------------------------------------------------------------

class Manifest(unittest.TestCase):
    def setUp(self):
        self.assertIn((RT_MANIFEST, 1), RESOURCES, "no manifest resource 24/1")
        self.root = ET.fromstring(RESOURCES[(RT_MANIFEST, 1)][1])

    def find(self, path):
        found = self.root.find(path)
        self.assertIsNotNone(found, path)
        return found

    def test_identity(self):
        self.assertEqual(self.root.tag, "{%s}assembly" % ASM_V1)
        self.assertEqual(self.root.get("manifestVersion"), "1.0")
        identity = self.find("{%s}assemblyIdentity" % ASM_V1)
        self.assertEqual(identity.get("type"), "win32")
        self.assertEqual(identity.get("version"), ARGS.version)
        self.assertIn(identity.get("processorArchitecture"), ("*", "amd64"))
        self.assertEqual(identity.get("name"), calcfacts.APP_ID)

    def test_common_controls_6(self):
        dependencies = self.root.findall(
            "{0}dependency/{0}dependentAssembly/{0}assemblyIdentity".format("{%s}" % ASM_V1))
        controls = [d for d in dependencies if d.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual(len(controls), 1, "one dependency on the common controls")
        self.assertEqual(dict(controls[0].attrib), {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"})

    def test_runs_as_invoker(self):
        level = self.find(".//{%s}requestedExecutionLevel" % ASM_V3)
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(level.get("uiAccess"), "false")

    def test_dpi_awareness(self):
        # Windows ignores these settings under any other namespace.
        settings = self.find("{%s}application/{%s}windowsSettings" % (ASM_V3, ASM_V3))
        aware = settings.find("{%s}dpiAware" % SETTINGS_2005)
        awareness = settings.find("{%s}dpiAwareness" % SETTINGS_2016)
        self.assertIsNotNone(aware, "dpiAware in the 2005 namespace")
        self.assertIsNotNone(awareness, "dpiAwareness in the 2016 namespace")
        self.assertEqual(aware.text.strip(), "true/pm")
        self.assertEqual(awareness.text.strip(), "PerMonitorV2")

    def test_supported_systems(self):
        ids = [e.get("Id") for e in self.root.findall(
            "{0}compatibility/{0}application/{0}supportedOS".format("{%s}" % COMPAT))]
        self.assertEqual(len(ids), len(set(ids)), "no repeated supportedOS")
        self.assertEqual({i.lower() for i in ids}, SUPPORTED_OS)


def align4(n):
    return (n + 3) & ~3


class Icon(unittest.TestCase):
    def setUp(self):
        self.assertIn((RT_GROUP_ICON, "MAINICON"), RESOURCES, "no icon group MAINICON")
        group = RESOURCES[(RT_GROUP_ICON, "MAINICON")][1]
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind), (0, 1))
        self.assertEqual(len(group), 6 + 14 * count)
        self.entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]

    def images(self):
        """(size, bits, entry, data) for every image of the group."""
        for entry in self.entries:
            width, height, colours, _, planes, bits, size, ident = entry
            self.assertIn((RT_ICON, ident), RESOURCES, "icon image %d is missing" % ident)
            data = RESOURCES[(RT_ICON, ident)][1]
            self.assertEqual(len(data), size, "size of icon image %d" % ident)
            yield (width or 256), bits, entry, data

    def test_group_lists_the_twelve_images(self):
        found = sorted(((e[0] or 256), e[5]) for e in self.entries)
        self.assertEqual(found, ICON_IMAGES)
        for width, height, colours, reserved, planes, bits, _, _ in self.entries:
            with self.subTest(size=width or 256, bits=bits):
                self.assertEqual(width, height)
                self.assertEqual((colours, reserved, planes), (0, 0, 1))
        referenced = {e[7] for e in self.entries}
        stored = {name for (rtype, name) in RESOURCES if rtype == RT_ICON}
        self.assertEqual(stored, referenced, "every RT_ICON belongs to the group")

    def test_image_data_agrees_with_the_group(self):
        for size, bits, _, data in self.images():
            with self.subTest(size=size, bits=bits):
                if size == 256:
                    self.assertTrue(data.startswith(PNG_SIGNATURE), "256 px image is a PNG")
                    width, height, depth, colour_type = struct.unpack_from(">IIBB", data, 16)
                    self.assertEqual(data[12:16], b"IHDR")
                    self.assertEqual((width, height, depth, colour_type), (256, 256, 8, 6))
                    continue
                header = struct.unpack_from("<IiiHHIIiiII", data, 0)
                bi_size, width, height, planes, bit_count, compression, _, _, _, used, _ = header
                self.assertEqual((bi_size, width, height, planes, bit_count, compression),
                                 (40, size, 2 * size, 1, bits, 0))
                palette = (used or 256) * 4 if bits == 8 else 0
                colour_bytes = align4(size * bits // 8) * size
                mask_bytes = align4((size + 7) // 8) * size
                self.assertEqual(len(data), 40 + palette + colour_bytes + mask_bytes)

    def decode(self, size, bits, data):
        """Rows top-down of (rgb, alpha or None, masked)."""
        used = struct.unpack_from("<I", data, 32)[0] or 256
        palette_at, palette = 40, []
        if bits == 8:
            palette = [tuple(data[palette_at + 4 * i:palette_at + 4 * i + 3][::-1])
                       for i in range(used)]
        pixels_at = 40 + 4 * len(palette)
        stride = align4(size * bits // 8)
        mask_at = pixels_at + stride * size
        mask_stride = align4((size + 7) // 8)
        rows = []
        for y in range(size):
            row_at = pixels_at + stride * (size - 1 - y)
            mask_row = mask_at + mask_stride * (size - 1 - y)
            row = []
            for x in range(size):
                masked = bool(data[mask_row + x // 8] & (0x80 >> (x % 8)))
                if bits == 8:
                    row.append((palette[data[row_at + x]], None, masked))
                else:
                    b, g, r, a = data[row_at + 4 * x:row_at + 4 * x + 4]
                    row.append(((r, g, b), a, masked))
            rows.append(row)
        return rows

    def test_masks_and_colours(self):
        masks, decoded = {}, {}
        for size, bits, _, data in self.images():
            if size == 256:
                continue
            with self.subTest(size=size, bits=bits):
                rows = decoded[(size, bits)] = self.decode(size, bits, data)
                masks.setdefault(size, []).append([[p[2] for p in row] for row in rows])
                # Transparent corners, solid middle: catches a flipped or
                # mis-strided mask.
                self.assertTrue(rows[0][0][2] and rows[size - 1][size - 1][2], "corners show through")
                self.assertFalse(rows[size // 2][size // 2][2], "middle is solid")
                for y, row in enumerate(rows):
                    for x, (rgb, alpha, masked) in enumerate(row):
                        if bits == 32:
                            if alpha == 0:
                                self.assertTrue(masked, (x, y))
                            if alpha == 255:
                                self.assertFalse(masked, (x, y))
                        elif masked:
                            # Screen AND mask XOR colour leaves the background only if black.
                            self.assertEqual(rgb, (0, 0, 0), (x, y))
        for size in (64, 48, 32, 24, 16):
            with self.subTest(size=size):
                self.assertEqual(len(masks.get(size, [])), 2)
                self.assertEqual(masks[size][0], masks[size][1], "8-bit and 32-bit outlines match")
                styled = [(x, y, rgb)
                          for y, row in enumerate(decoded[(size, 32)])
                          for x, (rgb, alpha, _) in enumerate(row)
                          if alpha == 255 and rgb in STYLE_COLOURS]
                self.assertTrue(styled, "the style's colours are shown")
                for x, y, rgb in styled:
                    self.assertEqual(decoded[(size, 8)][y][x][0], rgb, (x, y))


# DLLs that every 64-bit Windows 10 and 11 has in System32. The executable
# must need nothing else: no Qt, libgcc, libstdc++ or winpthreads DLL.
WINDOWS_DLLS = {
    "advapi32.dll", "authz.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll",
    "d3d11.dll", "d3d9.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll",
    "kernel32.dll", "mpr.dll", "msvcrt.dll", "netapi32.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll", "wtsapi32.dll",
    # API sets of Windows 8 and later, which Qt 6 requires anyway.
    "api-ms-win-core-synch-l1-2-0.dll", "api-ms-win-core-winrt-l1-1-0.dll",
    "api-ms-win-core-winrt-string-l1-1-0.dll",
}


class Imports(unittest.TestCase):
    def setUp(self):
        if EXE is None:
            self.skipTest("a resource script has no imports")

    def test_a_64_bit_windows_program(self):
        self.assertEqual(EXE.machine, 0x8664, "x86-64")
        self.assertEqual(EXE.subsystem, 2, "a window program, not a console one")

    def test_only_windows_own_dlls(self):
        dlls = [name.lower() for name in EXE.imported_dlls()]
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(sorted(set(dlls) - WINDOWS_DLLS), [], "DLLs that do not ship with Windows")


class Carried(unittest.TestCase):
    def setUp(self):
        if EXE is None:
            self.skipTest("only an executable carries files")

    def test_files_inside_the_executable(self):
        for path in ARGS.carries:
            with self.subTest(file=os.path.basename(path)):
                with open(path, "rb") as f:
                    self.assertIn(f.read(), EXE.data)


class Version(unittest.TestCase):
    def setUp(self):
        self.assertIn((RT_VERSION, 1), RESOURCES, "no version resource 16/1")
        self.assertEqual([k for k in RESOURCES if k[0] == RT_VERSION], [(RT_VERSION, 1)])
        version = IMAGE.version()
        self.assertIsNotNone(version, "a VS_VERSION_INFO block that pefile reads")
        self.fixed, self.tables, self.translations = version
        self.expected = tuple(int(p) for p in ARGS.version.split("."))

    def test_fixed_file_info(self):
        fixed = self.fixed
        self.assertEqual(IMAGE.pe.VS_VERSIONINFO[0].ValueLength, 52, "a whole VS_FIXEDFILEINFO")
        self.assertEqual(fixed.Signature, 0xFEEF04BD)
        for name, (high, low) in (("file", (fixed.FileVersionMS, fixed.FileVersionLS)),
                                  ("product", (fixed.ProductVersionMS, fixed.ProductVersionLS))):
            with self.subTest(version=name):
                self.assertEqual((high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF), self.expected)
        # A release: none of the debug, prerelease, patched, private or
        # special build flags that the mask says are meaningful.
        self.assertEqual(fixed.FileFlagsMask, 0x3F, "FILEFLAGSMASK")
        self.assertEqual(fixed.FileFlags & fixed.FileFlagsMask, 0, "FILEFLAGS")
        self.assertEqual(fixed.FileOS, 0x40004, "FILEOS: Windows NT, 32-bit API")
        self.assertEqual(fixed.FileType, 1, "FILETYPE: application")

    def test_strings_and_translation(self):
        self.assertEqual([key.upper() for key in self.tables], ["041904B0"], "Russian, Unicode")
        values = next(iter(self.tables.values()))
        dotted = ARGS.version
        for key, want in (("FileDescription", calcfacts.PRODUCT_NAME), ("ProductName", calcfacts.PRODUCT_NAME),
                          ("FileVersion", dotted), ("ProductVersion", dotted),
                          ("OriginalFilename", "calculator.exe")):
            with self.subTest(key=key):
                self.assertEqual(values.get(key), want)
        self.assertEqual(self.translations, [(0x0419, 1200)])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windres", default="")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--rc")
    source.add_argument("--exe")
    parser.add_argument("--version", required=True)
    parser.add_argument("--carries", action="append", default=[])
    parser.add_argument("--include", action="append", default=[])
    return checkmain.run_checks(parser, prepare)


def prepare():
    """Reads the resources, from the executable or from the script
    compiled; SKIPPED without a windres to compile it."""
    global RESOURCES, EXE, IMAGE
    if ARGS.exe:
        with open(ARGS.exe, "rb") as f:
            IMAGE = EXE = PeFile(f.read())
        print("imports:", ", ".join(EXE.imported_dlls()))
    elif not ARGS.windres or not shutil.which(ARGS.windres):
        print("windres not found: skipped (Debian: binutils-mingw-w64-x86-64)")
        return SKIPPED
    else:
        with tempfile.TemporaryDirectory() as work_dir:
            IMAGE = PeFile(compile_rc(ARGS.windres, os.path.abspath(ARGS.rc), ARGS.include, work_dir))
    RESOURCES = IMAGE.resources()
    return None


if __name__ == "__main__":
    sys.exit(main())
