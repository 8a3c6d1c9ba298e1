#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks the Linux desktop integration: the desktop entry and AppStream file
pass their validators, and the Debian package that cpack builds from the
build tree holds the program, the desktop entry, the metainfo and an icon at
every size, and its program gives its window the desktop entry's name as
application id, and it passes lintian. Works only in scratch directories;
installs nothing.

Run one group by naming it after the options: Validators or Package."""

import argparse
import filecmp
import glob
import gzip
import os
import re
import selectors
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

import checkmain

ARGS = None


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def need(program):
    found = shutil.which(program)
    if not found:
        raise AssertionError("%s is not installed (Debian: %s)" % (program, {
                "desktop-file-validate": "desktop-file-utils",
                "appstreamcli": "appstream",
                "dpkg-deb": "dpkg",
                "weston": "weston",
                "lintian": "lintian",
            }.get(program, program)))
    return found


def png_size(path):
    with Image.open(path) as image:
        return image.size if image.format == "PNG" else None


def wayland_app_id(program):
    """The application id that program gives its window as a Wayland
    client, as the compositor receives it (the protocol as the client logs
    it with WAYLAND_DEBUG), on a headless weston of its own. Everything
    either writes goes to a scratch folder."""
    weston = need("weston")
    installed = run(["dpkg-query", "-W", "-f=${Status}", "qt6-wayland"]).stdout
    if installed != "install ok installed":
        raise AssertionError("qt6-wayland is not installed (Qt's Wayland platform)")
    scratch = tempfile.mkdtemp(prefix="calculator-wayland-")
    os.chmod(scratch, 0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "WAYLAND", "DISPLAY"))}
    env.update(HOME=scratch, XDG_RUNTIME_DIR=scratch, XDG_CONFIG_HOME=scratch, XDG_CACHE_HOME=scratch,
               XDG_DATA_HOME=scratch, XDG_STATE_HOME=scratch)
    processes = []
    try:
        processes.append(subprocess.Popen(
            [weston, "--backend=headless-backend.so", "--socket=calculator", "--idle-time=0"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + 30
        while not os.path.exists(os.path.join(scratch, "calculator")):
            if time.monotonic() > deadline or processes[0].poll() is not None:
                raise AssertionError("weston did not start")
            time.sleep(0.05)
        env.update(WAYLAND_DISPLAY="calculator", QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        client = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        processes.append(client)
        log = b""
        with selectors.DefaultSelector() as selector:
            selector.register(client.stderr, selectors.EVENT_READ)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                found = re.search(rb"xdg_toplevel@\d+\.set_app_id\(\"([^\"]*)\"\)", log)
                if found:
                    return found.group(1).decode("utf-8")
                if not selector.select(timeout=1):
                    continue
                chunk = os.read(client.stderr.fileno(), 65536)
                if not chunk:
                    break
                log += chunk
        raise AssertionError("no application id from the program:\n" + log[-2000:].decode(errors="replace"))
    finally:
        for process in reversed(processes):
            process.kill()
            process.wait()
            if process.stderr:
                process.stderr.close()
        shutil.rmtree(scratch, ignore_errors=True)


class Validators(unittest.TestCase):
    def test_desktop_entry(self):
        result = run([need("desktop-file-validate"), ARGS.desktop])
        # Silent means no errors, warnings or hints.
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_metainfo(self):
        result = run([need("appstreamcli"), "validate", "--no-net", ARGS.metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_metainfo_release_matches_project(self):
        # AppStream shows three parts; the project version has four.
        with open(ARGS.metainfo, encoding="utf-8") as f:
            text = f.read()
        release = ".".join(ARGS.version.split(".")[:3])
        self.assertIn('<release version="%s"' % release, text)


# Timestamps in the package come from here, as a release takes them from
# its commit.
SOURCE_DATE_EPOCH = "1700000000"


def cpack(out_dir):
    return run([ARGS.cpack, "-G", "DEB", "--config", ARGS.cpack_config, "-B", out_dir],
               env=dict(os.environ, SOURCE_DATE_EPOCH=SOURCE_DATE_EPOCH))


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="calculator-deb-")
        result = cpack(os.path.join(cls.scratch, "out"))
        debs = glob.glob(os.path.join(cls.scratch, "out", "*.deb"))
        if result.returncode != 0 or len(debs) != 1:
            shutil.rmtree(cls.scratch)
            raise AssertionError("cpack -G DEB made %d packages (exit %d):\n%s%s" % (
                len(debs), result.returncode, result.stdout, result.stderr))
        cls.deb = debs[0]
        cls.root = os.path.join(cls.scratch, "root")
        extract = run([need("dpkg-deb"), "-x", cls.deb, cls.root])
        if extract.returncode != 0:
            shutil.rmtree(cls.scratch)
            raise AssertionError("dpkg-deb -x failed:\n" + extract.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def field(self, name):
        result = run(["dpkg-deb", "-f", self.deb, name])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "calculator")
        # Three parts, as the release files name it; no Debian revision.
        self.assertEqual(self.field("Version"), ".".join(ARGS.version.split(".")[:3]))
        self.assertEqual(self.field("Section"), "utils")
        self.assertTrue(self.field("Maintainer"))
        self.assertTrue(self.field("Description"))
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(self.field("Architecture"), arch)
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").split(",")]
        for package in ("libqt6widgets6", "libqt6gui6", "libqt6core6"):
            self.assertIn(package, depends)
        # The plugins Qt loads at run time come with a package it depends on:
        # X11's platform (also on a Wayland desktop) and JPEG for the picture.
        for plugin in ("platforms/libqxcb.so", "imageformats/libqjpeg.so"):
            owner = run(["dpkg-query", "-S", "*/qt6/plugins/" + plugin])
            self.assertEqual(owner.returncode, 0, owner.stderr)
            self.assertIn(owner.stdout.split(":")[0], depends, plugin)

    def test_program(self):
        path = os.path.join(self.root, "usr/bin/calculator")
        self.assertTrue(os.path.isfile(path), "usr/bin/calculator")
        self.assertTrue(os.access(path, os.X_OK), "executable")
        with open(path, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")

    def test_desktop_files_are_the_sources(self):
        for source, installed in (
                (ARGS.desktop, "usr/share/applications/%s.desktop" % ARGS.app_id),
                (ARGS.metainfo, "usr/share/metainfo/%s.metainfo.xml" % ARGS.app_id)):
            with self.subTest(installed=installed):
                path = os.path.join(self.root, installed)
                self.assertTrue(os.path.isfile(path), installed)
                self.assertTrue(filecmp.cmp(source, path, shallow=False))

    def test_program_names_its_desktop_entry(self):
        # On Wayland the desktop (GNOME, Plasma) finds the window's desktop
        # entry, and with it the name and icon it shows for the window, by
        # the application id: the entry's file name without ".desktop".
        entries = [os.path.basename(p) for p in glob.glob(os.path.join(self.root, "usr/share/applications/*"))]
        app_id = wayland_app_id(os.path.join(self.root, "usr/bin/calculator"))
        self.assertEqual(entries, [app_id + ".desktop"])

    def test_icons(self):
        for size in ARGS.sizes:
            with self.subTest(size=size):
                path = os.path.join(self.root, "usr/share/icons/hicolor/%dx%d/apps/%s.png"
                                    % (size, size, ARGS.app_id))
                self.assertTrue(os.path.isfile(path), path)
                self.assertEqual(png_size(path), (size, size))

    def test_everything_under_usr_bin_or_usr_share(self):
        # An absolute or mistyped install destination shows up here.
        for directory, _, files in os.walk(self.root):
            for name in files:
                path = os.path.relpath(os.path.join(directory, name), self.root)
                self.assertTrue(path.startswith(("usr/bin/", "usr/share/")), path)

    def test_packed_again_elsewhere_gives_the_same_bytes(self):
        # Order, modes, owners and times of the members and archives are
        # fixed: only what was built decides the bytes.
        again = cpack(os.path.join(self.scratch, "again", "elsewhere"))
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        second = os.path.join(self.scratch, "again", "elsewhere", os.path.basename(self.deb))
        self.assertTrue(filecmp.cmp(self.deb, second, shallow=False), "the two packages differ")
        for member in run(["ar", "tv", self.deb]).stdout.splitlines():
            with self.subTest(member=member.split()[-1]):
                self.assertIn(" 2023 ", member, "ar member dated from SOURCE_DATE_EPOCH")

    def test_lintian_reports_no_errors_or_warnings(self):
        # Debian's checker: copyright file, changelog, manual page, control
        # fields, file modes, the binary's hardening.
        result = run([need("lintian"), "--fail-on", "error,warning", self.deb])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_changelog_starts_with_this_version(self):
        # lintian does not compare the two: a release whose changelog was
        # not brought up to date shows here.
        with gzip.open(os.path.join(self.root, "usr/share/doc/calculator/changelog.gz"), "rt",
                       encoding="utf-8") as f:
            first = f.readline()
        self.assertTrue(first.startswith("calculator (%s) " % self.field("Version")), first)

    def test_installed_tree_validates(self):
        # Checks the metainfo against what is installed beside it: the
        # launchable desktop entry and its icon.
        result = run([need("appstreamcli"), "validate-tree", "--no-net", self.root])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--metainfo", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--sizes", required=True, type=lambda s: [int(n) for n in s.split(",")])
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--cpack-config")
    return checkmain.run_checks(parser)


if __name__ == "__main__":
    sys.exit(main())
