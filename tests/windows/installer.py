# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows installer under wine64. Each group runs in a wine prefix made
afresh for it (WINEPREFIX is removed first), so that nothing an earlier run
installed can stand in for what this one should have done.

  Lifecycle     silent install: files, Start-menu shortcut and every value
                of the Uninstall entry; install again over it: one entry,
                current files; silent uninstall, while the uninstaller's
                file is still in use: nothing left behind
  OtherFolder   /D= installs into the folder given, installing again
                without /D= goes there too, and uninstalling there leaves
                the user's own files and the folder's parent as they were
  OlderWindows  on Windows 7 the installer stops with an error code and
                installs nothing; on Windows 10 it installs
  Starts        the installed calculator.exe passes the smoke test
  Resources     the installer's own PE: 64-bit, icon, version block, and a
                manifest that asks for elevation
  Reproducible  no link time or build folder in calculator.exe, and the
                installer made again from copies in another folder is the
                same bytes

Run one group by naming it after the options."""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import pyfwsi
import pylnk

import calcfacts
import check_resources as pe  # the PE reader
import checkmain

# Wine turns command-line bytes into Windows text with the locale's
# character set: without UTF-8, /D=C:\Программы arrives as question marks.
os.environ["LC_ALL"] = "C.UTF-8"

ARGS = None
PRODUCT = calcfacts.PRODUCT_NAME
UNINSTALL = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
KEY = UNINSTALL + "\\" + calcfacts.APP_ID
DEFAULT_FOLDER = "C:\\Program Files\\" + PRODUCT
SHORTCUT = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\%s.lnk" % PRODUCT


# ---- the wine prefix ----------------------------------------------------

class Prefix:
    """WINEPREFIX, made afresh. Every program runs through the build's wine
    runner; afterwards the wine server is waited for, which also waits for
    programs the first one started (the uninstaller runs a copy of itself)."""

    def __init__(self):
        self.path = os.environ["WINEPREFIX"]
        wine = os.environ.get("CALC_WINE", "/usr/lib/wine/wine64")
        self.wineserver = wine[:-len("wine64")] + "wineserver64"
        shutil.rmtree(self.path, ignore_errors=True)
        self.run("cmd", "/c", "exit")  # the runner makes the prefix first
        # Debian's wine 8 makes a prefix that says it is Windows 7, where
        # the installer stops: these prefixes are the Windows 10 it needs.
        self.run("winecfg", "/v", "win10")

    def run(self, *argv, check=True):
        # No display: silent mode shows nothing. Waiting for the wine server
        # to end also means that a later program (the smoke test's) starts
        # a server of its own, on the test's X display.
        result = subprocess.run([os.environ["WINE_RUN"], *argv], env=self.env(),
                                capture_output=True, timeout=300)
        subprocess.run([self.wineserver, "-w"], env=self.env(), timeout=300)
        if check and result.returncode != 0:
            raise AssertionError("%s exited with %d:\n%s" % (
                " ".join(argv), result.returncode, (result.stdout + result.stderr).decode(errors="replace")))
        return result.returncode

    def env(self):
        return dict(os.environ, DISPLAY="")

    def start(self, *argv):
        """A program that runs beside the next ones; its output is piped."""
        return subprocess.Popen([os.environ["WINE_RUN"], *argv], env=self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def unix(self, windows_path):
        """C:\\a\\b -> PREFIX/drive_c/a/b"""
        drive, rest = windows_path.split(":", 1)
        if drive.upper() != "C":
            raise ValueError("only drive C: is in the prefix: " + windows_path)
        return os.path.join(self.path, "drive_c", *[p for p in rest.split("\\") if p])

    def files(self):
        """Every path under C:\\ but the temporary folders, which are
        scratch space: the uninstaller's copy of itself waits there for the
        next restart of Windows to be deleted."""
        root = os.path.join(self.path, "drive_c")
        found = set()
        for directory, subdirectories, names in os.walk(root):
            relative = os.path.relpath(directory, root)
            parts = relative.split(os.sep)
            if len(parts) >= 3 and parts[0] == "users" and parts[2] == "Temp":
                subdirectories[:] = []
                continue
            for name in subdirectories + names:
                found.add(os.path.normpath(os.path.join(relative, name)))
        return found

    def registry(self, key):
        """{subkey path: {value name: value}} under key, or None if it is not there."""
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "export.reg")
            code = self.run("reg", "export", key, "Z:" + out.replace("/", "\\"), "/y", check=False)
            if code != 0:
                return None
            with open(out, "rb") as f:
                return parse_reg(f.read().decode("utf-16"))

    def install(self, *options):
        self.run(ARGS.setup, "/S", *options)

    def entries(self):
        """The Uninstall entries that name the calculator."""
        return {k: v for k, v in (self.registry(UNINSTALL) or {}).items()
                if v.get("DisplayName") == PRODUCT}


def parse_reg(text):
    """{key: {value name: str or int}} from what `reg export` writes."""
    keys, current = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif line.startswith('"') and current is not None:
            name, at = quoted(line, 0)
            value = line[at + 1:]  # past the "="
            if value.startswith('"'):
                current[name] = quoted(value, 0)[0]
            elif value.startswith("dword:"):
                current[name] = int(value[6:], 16)
            else:
                current[name] = value
    return keys


def quoted(text, at):
    """The string in quotes at text[at], with its backslash escapes undone,
    and where it ends."""
    out, i = [], at + 1
    while text[i] != '"':
        if text[i] == "\\":
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out), i + 1


# ---- shortcuts ----------------------------------------------------------

def shell_link(path):
    """What a .lnk file says, as liblnk reads it; its target as the names
    of its item list, which libfwsi reads. Wine keeps each folder's long
    Unicode name in an extension block of its own form, which libfwsi does
    not read, so the names are the short ones, in the ANSI code page as the
    link info's path, which the strings of the link say in Unicode."""
    link = pylnk.file()
    link.open(path)
    items = pyfwsi.item_list()
    items.copy_from_byte_stream(link.link_target_identifier_data)
    names = [item.name.rstrip("\\") for item in items.items if isinstance(item, (pyfwsi.volume, pyfwsi.file_entry))]
    return {"target": "\\".join(names), "local_path": link.local_path, "working_dir": link.working_directory,
            "icon": link.icon_location, "icon_index": link.icon_index, "arguments": link.command_line_arguments}


# ---- checks shared by the groups -----------------------------------------

class InstallerTest(unittest.TestCase):
    prefix = None

    @classmethod
    def setUpClass(cls):
        cls.prefix = Prefix()
        # What a machine holds without the calculator: wine has run the
        # registry tool once, as the checks will.
        cls.prefix.registry(UNINSTALL)

    @classmethod
    def tearDownClass(cls):
        # A prefix is some 700 MB; a failed group's stays for a look. Its
        # wine server writes the registry out as it ends, so it goes first.
        if cls.prefix and getattr(cls, "passed", False):
            subprocess.run([cls.prefix.wineserver, "-k"], env=dict(os.environ, WINEPREFIX=cls.prefix.path))
            subprocess.run([cls.prefix.wineserver, "-w"], env=dict(os.environ, WINEPREFIX=cls.prefix.path))
            shutil.rmtree(cls.prefix.path, ignore_errors=True)

    def assert_installed(self, folder):
        p = self.prefix
        with self.subTest(check="files"):
            installed = p.unix(folder)
            self.assertEqual(sorted(os.listdir(installed)),
                             ["LICENSE", "THIRD-PARTY-NOTICES.txt", "calculator.exe", "uninstall.exe"])
            for name, source in (("calculator.exe", ARGS.exe), ("LICENSE", ARGS.license),
                                 ("THIRD-PARTY-NOTICES.txt", ARGS.notices)):
                self.assertTrue(filecmp.cmp(os.path.join(installed, name), source, shallow=False),
                                "the installed %s is the build's" % name)
            with open(os.path.join(installed, "uninstall.exe"), "rb") as f:
                self.assertEqual(pe.PeFile(f.read()).machine, 0x8664, "a 64-bit uninstaller")

        exe = folder + "\\calculator.exe"
        with self.subTest(check="shortcut"):
            link = shell_link(p.unix(SHORTCUT))
            self.assertEqual(link["working_dir"], folder)
            self.assertEqual((link["icon"], link["icon_index"]), (exe, 0))
            self.assertFalse(link["arguments"])
            # The target and the link info's path are in the ANSI code page,
            # which may not hold every letter; what they hold must agree.
            for key in ("target", "local_path"):
                ansi = link[key]
                self.assertIsNotNone(ansi, key)
                self.assertEqual(len(ansi), len(exe), (key, ansi))
                for have, want in zip(ansi, exe):
                    if want.isascii():
                        self.assertEqual(have, want, (key, ansi))

        with self.subTest(check="uninstall entry"):
            entries = p.entries()
            self.assertEqual(list(entries), [KEY], "one entry")
            values = entries[KEY]
            uninstaller = '"%s\\uninstall.exe"' % folder
            expected = {
                "DisplayName": PRODUCT,
                "DisplayVersion": ARGS.version,
                "Publisher": ARGS.publisher,
                "DisplayIcon": exe,
                "InstallLocation": folder,
                "UninstallString": uninstaller,
                "QuietUninstallString": uninstaller + " /S",
                "NoModify": 1,
                "NoRepair": 1,
            }
            self.assertEqual({k: v for k, v in values.items() if k != "EstimatedSize"}, expected)
            total = sum(os.path.getsize(os.path.join(installed, n)) for n in os.listdir(installed))
            self.assertIn(values.get("EstimatedSize"), (total // 1024, total // 1024 + 1), "KiB")

    def uninstall(self, still_in_use=False):
        """Runs the entry's quiet uninstall command, as an administrator's
        tool would; still_in_use: while the uninstaller's file is held."""
        command = self.prefix.entries()[KEY]["QuietUninstallString"]
        program, options = command[1:].split('" ', 1)
        holder = None
        if still_in_use:
            # The uninstaller started runs a copy of itself from the
            # temporary folder, which removes the files, and ends; until it
            # has ended its file cannot be deleted. Here the file stays in
            # use for some seconds after the copy has started, as it may
            # on a busy machine.
            holder = self.prefix.start(ARGS.hold_image, program, "10")
            self.assertEqual(holder.stdout.readline().strip(), b"held")
        try:
            # Waits for the wine server to end: for the copy and the holder too.
            self.prefix.run(program, *options.split())
        finally:
            if holder:
                holder.wait(timeout=60)
                holder.stdout.close()

    def assert_as_before(self, files_before, entries_before):
        self.assertEqual(sorted(self.prefix.files() ^ files_before), [], "files added or removed")
        self.assertEqual(self.prefix.registry(UNINSTALL), entries_before, "Uninstall entries")
        self.assertIsNone(self.prefix.registry(KEY))


class Lifecycle(InstallerTest):
    def test_install_reinstall_uninstall(self):
        p = self.prefix
        files_before, entries_before = p.files(), p.registry(UNINSTALL)
        self.assertEqual(p.entries(), {})

        p.install()
        self.assert_installed(DEFAULT_FOLDER)

        # An older installation: other program bytes, another version.
        with open(p.unix(DEFAULT_FOLDER + "\\calculator.exe"), "wb") as f:
            f.write(b"MZ an older calculator")
        p.run("reg", "add", KEY, "/v", "DisplayVersion", "/d", "0.9.0.0", "/f")
        p.install()
        self.assert_installed(DEFAULT_FOLDER)

        self.uninstall(still_in_use=True)
        self.assert_as_before(files_before, entries_before)
        type(self).passed = True


class OtherFolder(InstallerTest):
    def test_install_and_uninstall_in_the_folder_given(self):
        p = self.prefix
        parent = "C:\\Программы"
        os.makedirs(p.unix(parent))
        files_before, entries_before = p.files(), p.registry(UNINSTALL)

        # /D= comes last and takes the rest of the line unquoted. Wine puts
        # quotes around an argument with a space, which hides it from the
        # installer, so the folder here has none.
        folder = parent + "\\" + PRODUCT
        p.install("/D=" + folder)
        self.assert_installed(folder)
        self.assertFalse(os.path.exists(p.unix(DEFAULT_FOLDER)))

        # An update without /D= goes where the program is.
        p.install()
        self.assert_installed(folder)
        self.assertFalse(os.path.exists(p.unix(DEFAULT_FOLDER)))

        # What the user put in the folder stays, and so does the folder.
        notes = os.path.join(p.unix(folder), "Заметки.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("12 + 30 = 42\n")
        self.uninstall()
        self.assertTrue(os.path.isfile(notes), "the user's file is gone")
        self.assertEqual(os.listdir(p.unix(folder)), ["Заметки.txt"])
        os.remove(notes)
        os.rmdir(p.unix(folder))
        self.assert_as_before(files_before, entries_before)
        type(self).passed = True


class OlderWindows(InstallerTest):
    def test_refused_before_windows_10_installed_on_10(self):
        p = self.prefix
        p.run("winecfg", "/v", "win7")
        files_before, entries_before = p.files(), p.registry(UNINSTALL)
        code = p.run(ARGS.setup, "/S", check=False)
        # ERROR_OLD_WIN_VERSION (1150), of which wine passes on the low byte.
        self.assertEqual(code, 1150 & 0xFF)
        self.assert_as_before(files_before, entries_before)

        p.run("winecfg", "/v", "win10")
        p.install()
        self.assert_installed(DEFAULT_FOLDER)
        type(self).passed = True


class Starts(InstallerTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix.install()

    def test_installed_calculator_passes_the_smoke_test(self):
        import smoke  # beside this script
        smoke.CALCULATOR_EXE = DEFAULT_FOLDER + "\\calculator.exe"
        result = unittest.TextTestRunner(verbosity=2).run(
            unittest.defaultTestLoader.loadTestsFromTestCase(smoke.WindowsSmokeTest))
        self.assertTrue(result.wasSuccessful(), "the smoke test of the installed program")
        type(self).passed = True


# ---- without wine -------------------------------------------------------

RT_GROUP_ICON, RT_MANIFEST = pe.RT_GROUP_ICON, pe.RT_MANIFEST


def icon_images(path):
    """{icotool -l's line for an image, less its index: the image as
    icotool -x gives it, a PNG} of the .ico file or of the executable's
    icon group, which wrestool (icoutils too) makes into an .ico first."""
    with tempfile.TemporaryDirectory() as scratch:
        ico = os.path.join(scratch, "icon.ico")
        if not path.endswith(".ico"):
            subprocess.run(["wrestool", "-x", "--type=14", "-o", ico, path], check=True)
            path = ico
        listing = subprocess.run(["icotool", "-l", path], check=True, capture_output=True, text=True).stdout
        subprocess.run(["icotool", "-x", "-o", scratch, path], check=True)
        images = {}
        for line in listing.splitlines():
            index = re.search(r" --index=(\d+)", line)
            name = [n for n in os.listdir(scratch) if re.search(r"_%s_\d+x\d+x\d+\.png$" % index[1], n)]
            with open(os.path.join(scratch, *name), "rb") as f:
                images[line.replace(index[0], "")] = f.read()
        return images


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.setup, "rb") as f:
            cls.pe = pe.PeFile(f.read())  # refuses anything but PE32+
        cls.resources = cls.pe.resources()

    def test_a_64_bit_windows_program(self):
        self.assertEqual(self.pe.machine, 0x8664, "x86-64")
        self.assertEqual(self.pe.subsystem, 2, "a window program")

    def test_icon_is_the_programs(self):
        groups = [name for (kind, name) in self.resources if kind == RT_GROUP_ICON]
        self.assertEqual(len(groups), 1, "one icon group")
        carried, program = icon_images(ARGS.setup), icon_images(ARGS.icon)
        self.assertEqual(sorted(carried), sorted(program), "icotool -l")
        for line in program:
            with self.subTest(image=line):
                self.assertEqual(carried[line], program[line])

    def test_version_block(self):
        fixed, tables, _ = self.pe.version()
        version = tuple(int(n) for n in ARGS.version.split("."))
        for high, low in ((fixed.FileVersionMS, fixed.FileVersionLS), (fixed.ProductVersionMS, fixed.ProductVersionLS)):
            self.assertEqual((high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF), version)
        # Russian; the code page half of the key is NSIS's (1251), the
        # strings themselves are UTF-16 as in every PE version block.
        self.assertEqual([key[:4] for key in tables], ["0419"])
        strings = next(iter(tables.values()))
        self.assertEqual(strings.get("ProductName"), PRODUCT)
        self.assertEqual(strings.get("ProductVersion"), ARGS.version)
        self.assertEqual(strings.get("FileVersion"), ARGS.version)
        self.assertEqual(strings.get("CompanyName"), ARGS.publisher)

    def test_asks_for_elevation(self):
        manifest = ET.fromstring(self.resources[(RT_MANIFEST, 1)][1])
        level = manifest.find(".//{urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel")
        self.assertEqual(level.get("level"), "requireAdministrator")


class Reproducible(unittest.TestCase):
    def test_no_link_time_and_no_build_folder_in_the_program(self):
        with open(ARGS.exe, "rb") as f:
            data = f.read()
        program = pe.PeFile(data)  # refuses anything but PE32+
        self.assertEqual(program.timestamp, 0, "PE header TimeDateStamp")
        for folder in (ARGS.source_dir, ARGS.build_dir):
            with self.subTest(folder=folder):
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertNotIn(folder.encode(encoding), data)

    def test_installer_made_again_elsewhere_is_the_same(self):
        with tempfile.TemporaryDirectory(prefix="calculator-setup-") as scratch:
            # Another folder, other names: only the contents may count.
            copy = os.path.join(scratch, "elsewhere", "program.exe")
            os.makedirs(os.path.dirname(copy))
            shutil.copyfile(ARGS.exe, copy)
            out = os.path.join(scratch, "again.exe")
            result = subprocess.run(ARGS.makensis + ["-DCALC_EXE=" + copy, "-DCALC_OUTFILE=" + out, ARGS.nsi],
                                    capture_output=True, text=True, cwd=scratch)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertTrue(filecmp.cmp(out, ARGS.setup, shallow=False), "the two installers differ")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--setup", required=True, help="the installer")
    parser.add_argument("--exe", required=True, help="the calculator.exe it carries")
    parser.add_argument("--license", required=True, help="the LICENSE it installs beside it")
    parser.add_argument("--notices", required=True, help="the THIRD-PARTY-NOTICES.txt it installs")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--publisher", required=True)
    parser.add_argument("--hold-image", help="HoldImage.exe, which keeps a program file in use")
    parser.add_argument("--nsi")
    parser.add_argument("--makensis", type=lambda s: s.split("|"), help="the build's makensis command, |-separated")
    parser.add_argument("--source-dir")
    parser.add_argument("--build-dir")
    return checkmain.run_checks(parser)


if __name__ == "__main__":
    sys.exit(main())
