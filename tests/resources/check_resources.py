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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import calcfacts  # noqa: E402  (after the path to it)
import checkmain  # noqa: E402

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
EXE = None  # PeFile, when checking an executable


# ---- .res reading ------------------------------------------------------

def align4(n):
    return (n + 3) & ~3


def read_name(data, pos):
    """A resource type or name: 0xFFFF and an ordinal, or a UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        (ordinal,) = struct.unpack_from("<H", data, pos + 2)
        return ordinal, pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def read_res(data):
    resources = {}
    pos = 0
    while pos < len(data):
        data_size, header_size = struct.unpack_from("<II", data, pos)
        rtype, cursor = read_name(data, pos + 8)
        name, cursor = read_name(data, cursor)
        cursor = align4(cursor)
        _, _, language, _, _ = struct.unpack_from("<IHHII", data, cursor)
        body = data[pos + header_size:pos + header_size + data_size]
        if len(body) != data_size:
            raise ValueError("resource %r/%r runs past the end of the file" % (rtype, name))
        pos = align4(pos + header_size + data_size)
        if data_size == 0 and rtype == 0 and name == 0:
            continue  # the empty entry that marks a 32-bit .res file
        if (rtype, name) in resources:
            raise ValueError("resource %r/%r appears twice" % (rtype, name))
        resources[(rtype, name)] = (language, body)
    return resources


def read_version_node(data, pos):
    """One node of a VS_VERSIONINFO tree: (key, value, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_start = pos + 6
    key_end = key_start
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    cursor = align4(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    raw = data[cursor:cursor + value_bytes]
    value = raw.decode("utf-16-le").rstrip("\0") if kind == 1 else raw
    cursor = align4(cursor + value_bytes)
    children = []
    while cursor < end:
        child, cursor = read_version_node(data, cursor)
        children.append(child)
    return (key, value, children), align4(end)


# ---- PE reading ---------------------------------------------------------

class PeFile:
    """The parts of a 64-bit PE image that the checks need."""

    IMPORT, RESOURCE, DELAY_IMPORT = 1, 2, 13

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        (pe_at,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_at:pe_at + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe_at + 4)
        optional_at = pe_at + 24
        (self.magic,) = struct.unpack_from("<H", data, optional_at)
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ image")
        (self.subsystem,) = struct.unpack_from("<H", data, optional_at + 68)
        (count,) = struct.unpack_from("<I", data, optional_at + 108)
        self.directories = [struct.unpack_from("<II", data, optional_at + 112 + 8 * i) for i in range(count)]
        self.sections = []
        for i in range(sections):
            at = optional_at + optional_size + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
            virtual_size, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((name, rva, max(virtual_size, raw_size), raw_at, raw_size))

    def offset(self, rva):
        for _, start, size, raw_at, raw_size in self.sections:
            if start <= rva < start + size:
                if rva - start >= raw_size:
                    raise ValueError("RVA 0x%x lies in uninitialised data" % rva)
                return raw_at + rva - start
        raise ValueError("RVA 0x%x is in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imported_dlls(self):
        """Names of the DLLs the image loads at start and on first use."""
        names = []
        for index, entry_size, name_field in ((self.IMPORT, 20, 3), (self.DELAY_IMPORT, 32, 1)):
            rva, _ = self.directory(index)
            if not rva:
                continue
            at = self.offset(rva)
            while True:
                fields = struct.unpack_from("<%dI" % (entry_size // 4), self.data, at)
                if not any(fields):
                    break
                names.append(self.c_string(fields[name_field]))
                at += entry_size
        return names

    def resources(self):
        """{(type, name): (language, bytes)}, as read_res gives for a .res file."""
        base_rva, _ = self.directory(self.RESOURCE)
        if not base_rva:
            return {}
        base = self.offset(base_rva)

        def entries(directory_at):
            named, ids = struct.unpack_from("<HH", self.data, base + directory_at + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + directory_at + 16 + 8 * i)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    (length,) = struct.unpack_from("<H", self.data, at)
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        found = {}
        for rtype, type_target in entries(0):
            for name, name_target in entries(type_target & 0x7FFFFFFF):
                for language, leaf in entries(name_target & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        raise ValueError("resource %r/%r nests too deep" % (rtype, name))
                    data_rva, size, _, _ = struct.unpack_from("<IIII", self.data, base + leaf)
                    if (rtype, name) in found:
                        raise ValueError("resource %r/%r appears twice" % (rtype, name))
                    at = self.offset(data_rva)
                    found[(rtype, name)] = (language, self.data[at:at + size])
        return found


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
    out = os.path.join(work_dir, "calculator.res")
    includes = ["-I" + os.path.abspath(d) for d in include_dirs]
    command = [windres, *preprocessor_options(windres), *includes, "-i", rc, "-O", "res", "-o", out]
    # Run from elsewhere, as a build does: paths in the script resolve
    # against the script's own directory.
    result = subprocess.run(command, cwd=work_dir, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    with open(out, "rb") as f:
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
        (self.key, self.fixed, self.children), _ = read_version_node(RESOURCES[(RT_VERSION, 1)][1], 0)
        self.expected = tuple(int(p) for p in ARGS.version.split("."))

    def child(self, node_children, key):
        for child in node_children:
            if child[0] == key:
                return child
        self.fail("no %r block" % key)

    def test_fixed_file_info(self):
        self.assertEqual(self.key, "VS_VERSION_INFO")
        self.assertEqual(len(self.fixed), 52)
        fields = struct.unpack("<13I", self.fixed)
        self.assertEqual(fields[0], 0xFEEF04BD)
        file_version = (fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF)
        product_version = (fields[4] >> 16, fields[4] & 0xFFFF, fields[5] >> 16, fields[5] & 0xFFFF)
        self.assertEqual(file_version, self.expected)
        self.assertEqual(product_version, self.expected)
        # A release: none of the debug, prerelease, patched, private or
        # special build flags that the mask says are meaningful.
        self.assertEqual(fields[6], 0x3F, "FILEFLAGSMASK")
        self.assertEqual(fields[7] & fields[6], 0, "FILEFLAGS")
        self.assertEqual(fields[8], 0x40004, "FILEOS: Windows NT, 32-bit API")
        self.assertEqual(fields[9], 1, "FILETYPE: application")

    def test_strings_and_translation(self):
        _, _, tables = self.child(self.children, "StringFileInfo")
        self.assertEqual(len(tables), 1)
        table_key, _, strings = tables[0]
        self.assertEqual(table_key.upper(), "041904B0", "Russian, Unicode")
        values = {key: value for key, value, _ in strings}
        dotted = ARGS.version
        for key, want in (("FileDescription", calcfacts.PRODUCT_NAME), ("ProductName", calcfacts.PRODUCT_NAME),
                          ("FileVersion", dotted), ("ProductVersion", dotted),
                          ("OriginalFilename", "calculator.exe")):
            with self.subTest(key=key):
                self.assertEqual(values.get(key), want)
        _, _, variables = self.child(self.children, "VarFileInfo")
        _, translation, _ = self.child(variables, "Translation")
        self.assertEqual(struct.unpack("<HH", translation), (0x0419, 1200))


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
    global RESOURCES, EXE
    if ARGS.exe:
        with open(ARGS.exe, "rb") as f:
            EXE = PeFile(f.read())
        RESOURCES = EXE.resources()
        print("imports:", ", ".join(EXE.imported_dlls()))
    elif not ARGS.windres or not shutil.which(ARGS.windres):
        print("windres not found: skipped (Debian: binutils-mingw-w64-x86-64)")
        return SKIPPED
    else:
        with tempfile.TemporaryDirectory() as work_dir:
            RESOURCES = read_res(compile_rc(ARGS.windres, os.path.abspath(ARGS.rc), ARGS.include, work_dir))
    return None


if __name__ == "__main__":
    sys.exit(main())
