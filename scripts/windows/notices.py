#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The notices of what calculator.exe carries besides our own code: the
static Qt, each library bundled in it, and Qt's Russian translation.

  notices.py collect --source DIR --build DIR --out DIR
                     --package NAME --version VERSION --qt-version VERSION
      Run by windows.sh once the static Qt is built, before its source and
      build tree are deleted. Keeps in OUT what the notices need: every
      qt_attribution.json of Qt's source with the licence and copyright
      files it names, Qt's LICENSES folder, the Debian source package's
      debian/copyright, and used-files.txt, the source files that went into
      the build with the Qt targets built from each (the sources and headers
      of every object, from ninja's deps log, and the files rcc compiled
      into resources).

  notices.py write --attribution DIR --translation-copyright FILE
                   --translation-source "PACKAGE VERSION" [--without-targets T,...]
                   [--runtime-map FILE --runtime-copyright FILE
                    --runtime-source "PACKAGE VERSION"] --out FILE
      Writes THIRD-PARTY-NOTICES.txt from what collect kept: Qt itself, with
      the copyright and licence of the files compiled in as debian/copyright
      gives them, then each component of qt_attribution.json of which a file
      was compiled in, with its licence files, then Qt's translation from
      the copyright file of the Debian package that installed it. With a
      linker map of calculator.exe, also the toolchain's runtime that the
      link took in: mingw-w64's C runtime and winpthreads, as the copyright
      file of Debian's mingw-w64 gives them, and GCC's runtime libraries.

  notices.py licence-page --licence FILE --out FILE
      The text of the installer's licence page: a Russian introduction and
      the licence, in UTF-8 with a byte order mark and CRLF line ends, as
      makensis reads a Unicode text file.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

from debian import copyright as dep5, deb822

# Generated files of Qt's source and what they were generated from: their
# attribution names the input, which the build never reads.
GENERATED_FROM = {
    "src/gui/painting/webgradients.cpp": "util/gradientgen/webgradients.css",
}

# Debian's short licence names whose text debian/copyright leaves to
# /usr/share/common-licenses, with the texts that Qt's LICENSES folder holds
# instead (the LGPL 3 is a set of permissions on top of the GPL 3).
FULL_TEXTS = {
    "LGPL-3": ["LGPL-3.0-only.txt", "GPL-3.0-only.txt"],
    "GPL-2": ["GPL-2.0-only.txt"],
    "GPL-2+": ["GPL-2.0-only.txt"],
    "GPL-3": ["GPL-3.0-only.txt"],
    "GPL-3+": ["GPL-3.0-only.txt"],
}


def attribution_entries(path):
    # Qt's attribution files break strings over lines and repeat keys (the
    # last one counts, as in Qt's own scanner).
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


def entry_files(entry):
    """Licence and copyright files an attribution entry names."""
    names = list(entry.get("LicenseFiles", []))
    for key in ("LicenseFile", "CopyrightFile"):
        if entry.get(key):
            names.append(entry[key])
    return names


def collect(args):
    source = os.path.realpath(args.source)
    out = args.out
    os.makedirs(out, exist_ok=True)

    def keep(relative):
        target = os.path.join(out, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(source, relative), target)

    for directory, _, files in os.walk(source):
        if "qt_attribution.json" not in files:
            continue
        relative_dir = os.path.relpath(directory, source)
        keep(os.path.join(relative_dir, "qt_attribution.json"))
        for entry in attribution_entries(os.path.join(directory, "qt_attribution.json")):
            for name in entry_files(entry):
                path = os.path.normpath(os.path.join(relative_dir, name))
                if os.path.isfile(os.path.join(source, path)):
                    keep(path)
    keep("debian/copyright")
    for name in os.listdir(os.path.join(source, "LICENSES")):
        keep(os.path.join("LICENSES", name))

    # Source file -> the Qt targets (libraries, plugins) whose build read it.
    used = {}

    def relative(path):
        path = path.strip().strip("'\"").replace("$ ", " ").replace("$:", ":")
        if not path:
            return None
        if not os.path.isabs(path):
            path = os.path.join(args.build, path)
        path = os.path.realpath(path)
        if path.startswith(source + os.sep) and os.path.isfile(path):
            return os.path.relpath(path, source)
        return None

    def target_of(output):
        found = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        return re.sub(r"_resources_\d+$", "", found.group(1)) if found else "?"

    def add(path, target):
        path = relative(path)
        if path:
            used.setdefault(path, set()).add(target)

    deps = subprocess.run(["ninja", "-C", args.build, "-t", "deps"], check=True,
                          capture_output=True, text=True).stdout
    target = "?"
    for line in deps.splitlines():
        if line.startswith("    "):
            add(line, target)
        elif line.strip():
            target = target_of(line.split(":")[0])
    # Files that rcc compiles into resources: the explicit inputs of its
    # build steps (other build steps read scripts and templates only), for
    # the target that compiles rcc's output.
    build = os.path.realpath(args.build)

    def in_build(path):
        return os.path.relpath(os.path.realpath(os.path.join(build, path)), build)

    rcc_inputs, compiled_by = {}, {}
    with open(os.path.join(args.build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        for line in f:
            if not line.startswith("build "):
                continue
            outputs, _, rest = line.rstrip("\n")[6:].partition(": ")
            rule, _, inputs = rest.partition(" ")
            explicit = re.split(r"(?<!\$) ", re.split(r"\s\|", inputs)[0])
            if rule.startswith("CXX_COMPILER__") and explicit:
                compiled_by[in_build(explicit[0])] = target_of(outputs)
            elif rule == "CUSTOM_COMMAND" and "/.rcc/qrc_" in outputs:
                rcc_inputs[in_build(outputs.split(" ")[0])] = explicit
    for output, inputs in rcc_inputs.items():
        for path in inputs:
            add(path, compiled_by.get(output, "?"))
    with open(os.path.join(out, "used-files.txt"), "w", encoding="utf-8") as f:
        f.writelines("%s\t%s\n" % (path, ",".join(sorted(targets)))
                     for path, targets in sorted(used.items()))
    with open(os.path.join(out, "package.txt"), "w", encoding="utf-8") as f:
        f.write("Source: %s\nVersion: %s\nQt-Version: %s\n"
                % (args.package, args.version, args.qt_version))


def read_fields(path):
    """The first paragraph of a Debian control-style file."""
    with open(path, encoding="utf-8") as f:
        return deb822.Deb822(f)


class DebianCopyright:
    """A machine-readable debian/copyright file (DEP-5), as python3-debian
    reads it."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.parsed = dep5.Copyright(f)
        self.header = self.parsed.header
        self.files = list(self.parsed.all_files_paragraphs())
        # One expression per glob: python3-debian 0.1.49 joins a paragraph's
        # globs into one whose end anchor binds the last alone, so its
        # find_files_paragraph takes "*.qdoc" to cover "x.qdocconf".
        self.globs = [[dep5.globs_to_re([glob]) for glob in p.files] for p in self.files]
        self.licences = {p.license.synopsis.strip(): p.license.text
                         for p in self.parsed.all_license_paragraphs()}

    def paragraph_for(self, path):
        """The Files paragraph that covers path: the last that matches."""
        for paragraph, globs in zip(reversed(self.files), reversed(self.globs)):
            if any(glob.match(path) for glob in globs):
                return paragraph
        return None

    def licence_text(self, name):
        return self.licences.get(name, "")


def licence_names(expression):
    """Debian licence names in an expression such as "LGPL-3 or GPL-2" or
    "GPL-3 with Qt-1.0 exception"."""
    return [n for n in re.split(r"\s+(?:or|and)\s+|,\s*", expression.strip()) if n]


def full_texts(name):
    """The files of Qt's LICENSES folder that hold a licence's full text."""
    return FULL_TEXTS.get(name.split(" with ")[0], [])


def rule(title, char="="):
    return "%s\n%s\n" % (title, char * len(title))


def indent(text, by="    "):
    return "\n".join(by + line if line.strip() else "" for line in text.strip("\n").split("\n"))


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().replace("\r\n", "\n").rstrip() + "\n"


# The toolchain's static libraries that a linker map may name, and the folder
# of mingw-w64's source they are built from. GCC's own (libstdc++, libgcc)
# are named apart: their licence's runtime exception asks nothing of a
# program linked with them.
MINGW_LIBRARIES = {
    "crt2.o": "mingw-w64-crt/",
    "libmingw32.a": "mingw-w64-crt/",
    "libmingwex.a": "mingw-w64-crt/",
    "libmoldname.a": "mingw-w64-crt/",
    "libmsvcrt.a": "mingw-w64-crt/",
    "libpthread.a": "mingw-w64-libraries/winpthreads/",
    "libwinpthread.a": "mingw-w64-libraries/winpthreads/",
}
GCC_LIBRARIES = {"libstdc++.a", "libgcc.a", "libgcc_eh.a", "crtbegin.o", "crtend.o"}


def linked_runtime(map_path):
    """The toolchain's libraries a GNU ld map shows taken into the link,
    each with the members taken from it."""
    linked = {}
    pattern = re.compile(r"^(\S*/)?(lib[\w+-]+\.a|crt2\.o|crtbegin\.o|crtend\.o)(?:\(([^)]+)\))?")
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = pattern.match(line.strip())
            if m and m.group(1) and "mingw32" in m.group(1) and (m.group(2) in MINGW_LIBRARIES
                                                                    or m.group(2) in GCC_LIBRARIES):
                linked.setdefault(m.group(2), set())
                if m.group(3):
                    linked[m.group(2)].add(m.group(3))
    return linked


def runtime_section(args, number):
    """The toolchain's runtime in calculator.exe, from the linker map and
    the copyright file of Debian's mingw-w64."""
    linked = linked_runtime(args.runtime_map)
    if not any(name in MINGW_LIBRARIES for name in linked):
        raise SystemExit("notices.py: %s names none of mingw-w64's libraries" % args.runtime_map)
    copyright_file = DebianCopyright(args.runtime_copyright)
    folders = sorted({MINGW_LIBRARIES[name] for name in linked if name in MINGW_LIBRARIES})
    out = ["\n" + rule("%d. The toolchain's runtime (mingw-w64 and GCC)" % number)]
    out.append("calculator.exe is linked statically with parts of the runtime of the\n"
               "toolchain that built it: from Debian's source package %s:\n" % args.runtime_source)
    for name in sorted(linked):
        if name in MINGW_LIBRARIES:
            # An import library's members are stubs of the DLL's functions.
            members = sorted(re.sub(r"^lib\w+?_(?:a|la)-", "", m).rsplit(".", 1)[0] for m in linked[name]
                             if not re.match(r"lib\w+_def[hst]", m))
            out.append("  %s%s\n" % (name, " (%s)" % ", ".join(members) if members else ""))
    out.append("Their copyright and licences, as that package's copyright file gives\n"
               "them for %s:\n\n" % " and ".join(folders))
    names = []
    for paragraph in copyright_file.files:
        patterns = list(paragraph.files)
        mine = patterns == ["*"] or any(p.startswith(folder) for p in patterns for folder in folders)
        if not mine or any("/tests" in p or "/profile/" in p for p in patterns):
            continue
        licence = paragraph.license.synopsis.strip()
        out.append("Files: %s\nCopyright: %s\nLicense: %s\n"
                   % (" ".join(patterns), " ".join((paragraph.copyright or "").split()), licence))
        own_text = paragraph.license.text
        if own_text.strip():
            out.append(indent(own_text) + "\n")
        out.append("\n")
        if not own_text.strip():
            names += [n for n in licence_names(licence) if n not in names]
    for name in names:
        text = copyright_file.licence_text(name)
        if text:
            out.append(rule("License: %s" % name, "-"))
            out.append(text.rstrip() + "\n\n")
    gcc = sorted(name for name in linked if name in GCC_LIBRARIES)
    if gcc:
        out.append("From GCC: %s, under the GNU General Public License version 3\n"
                   "or later with the GCC Runtime Library Exception 3.1, which lets a\n"
                   "program compiled with GCC be passed on under its own terms.\n\n"
                   % ", ".join(gcc))
    return "".join(out)


def write(args):
    root = args.attribution
    # Files that only the targets left out were built from do not count.
    left_out = set(args.without_targets.split(",")) if args.without_targets else set()
    used_set = set()
    with open(os.path.join(root, "used-files.txt"), encoding="utf-8") as f:
        for line in f:
            path, _, targets = line.rstrip("\n").partition("\t")
            if set(targets.split(",")) - left_out:
                used_set.add(path)
    for generated, origin in GENERATED_FROM.items():
        if generated in used_set:
            used_set.add(origin)
    package = read_fields(os.path.join(root, "package.txt"))

    # Components of Qt's attribution files that have a file in the build.
    components, covered = [], set()
    for directory, _, files in sorted(os.walk(root)):
        if "qt_attribution.json" not in files:
            continue
        base = os.path.relpath(directory, root)
        for entry in attribution_entries(os.path.join(directory, "qt_attribution.json")):
            if entry.get("Path"):
                parts = [entry["Path"]]
            elif entry.get("Files"):
                parts = entry["Files"].replace(",", " ").split()
            else:
                parts = [""]
            prefixes = [os.path.normpath(os.path.join(base, p)) for p in parts]
            mine = {u for u in used_set
                    if any(u == p or u.startswith(p + "/") for p in prefixes)}
            if mine:
                components.append((base, entry))
                covered |= mine
    components.sort(key=lambda c: c[1]["Name"].lower())

    # Qt itself: the files of no component, as debian/copyright gives them,
    # by licence.
    copyright_file = DebianCopyright(os.path.join(root, "debian/copyright"))
    qt_licences = {}
    for path in sorted(used_set - covered):
        p = copyright_file.paragraph_for(path)
        if p is None:
            raise SystemExit("notices.py: no paragraph of debian/copyright covers %s" % path)
        licence = p.license.synopsis.strip()
        holders, count = qt_licences.setdefault(licence, ([], [0]))
        count[0] += 1
        for line in (p.copyright or "").split("\n"):
            line = " ".join(line.split())
            if line and line not in holders:
                holders.append(line)

    translation = DebianCopyright(args.translation_copyright)
    translation_paragraph = translation.paragraph_for("translations/qtbase_ru.ts")

    out = []
    title = "Third-party software in calculator.exe"
    out.append(rule(title))
    out.append(
        "calculator.exe is the calculator (GPL-3.0-or-later, see LICENSE) linked\n"
        "statically with Qt %(qt)s (Qt Base), built for Windows from Debian's source\n"
        "package %(source)s %(version)s, together with the libraries that Qt\n"
        "bundles and its build used. It also carries Qt's Russian translation.\n"
        "Each of them, its copyright and its licence follow. Qt is used under the\n"
        "GNU Lesser General Public License version 3.\n\n"
        "The complete source code of this Qt is published with each release of\n"
        "the calculator beside its installer, as the Debian source package\n"
        "(.dsc, .orig.tar.xz, .debian.tar.xz; 'dpkg-source -x FILE.dsc' unpacks\n"
        "it), and so is the calculator's own source. The full texts of the GPL\n"
        "and the LGPL are at the end of this file.\n\n"
        % {"qt": package["Qt-Version"], "source": package["Source"],
           "version": package["Version"]})
    out.append("Contents:\n")
    names = ["Qt %s (Qt Base)" % package["Qt-Version"]]
    names += ["%s%s" % (e["Name"], " " + e["Version"] if e.get("Version") and len(e["Version"]) < 30 else "")
              for _, e in components]
    names.append("Qt's Russian translation (qtbase_ru.qm)")
    if args.runtime_map:
        names.append("The toolchain's runtime (mingw-w64 and GCC)")
    for number, name in enumerate(names, 1):
        out.append("  %2d. %s\n" % (number, name))
    out.append("\n")

    # 1. Qt.
    out.append("\n" + rule("1. " + names[0]))
    out.append("Source package: %s %s (debian/copyright of that package, for the\n"
               "files of Qt that were compiled in and belong to no component below).\n\n"
               % (package["Source"], package["Version"]))
    texts_needed = []
    for licence, (holders, count) in sorted(qt_licences.items(), key=lambda kv: -kv[1][1][0]):
        out.append("License: %s (%d files)\nCopyright:\n%s\n\n"
                   % (licence, count[0], indent("\n".join(holders))))
        for name in licence_names(licence):
            if name not in texts_needed:
                texts_needed.append(name)
    for name in texts_needed:
        out.append(rule("License: %s" % name, "-"))
        text = copyright_file.licence_text(name)
        if text:
            out.append(text.rstrip() + "\n\n")
    full = []
    for name in texts_needed:
        for file in full_texts(name):
            if file not in full:
                full.append(file)

    # 2. ... The bundled components.
    for number, (base, entry) in enumerate(components, 2):
        out.append("\n" + rule("%d. %s" % (number, names[number - 1])))
        for key, label in (("Version", "Version"), ("Homepage", "Homepage"),
                           ("QtUsage", "Used"), ("License", "License"),
                           ("LicenseId", "SPDX")):
            if entry.get(key):
                out.append("%s: %s\n" % (label, " ".join(entry[key].split())))
        out.append("Attribution: %s/qt_attribution.json (\"%s\")\n" % (base, entry["Id"]))
        if entry.get("Copyright"):
            out.append("Copyright:\n%s\n" % indent(entry["Copyright"]))
        out.append("\n")
        for name in entry_files(entry):
            path = os.path.normpath(os.path.join(root, base, name))
            out.append(rule(os.path.relpath(path, root), "-"))
            if not os.path.isfile(path):
                raise SystemExit("notices.py: %s names %s, which Qt's source lacks" % (entry["Id"], name))
            out.append(read_text(path) + "\n")

    # Qt's translation, then the toolchain's runtime.
    number = len(names) - (1 if args.runtime_map else 0)
    out.append("\n" + rule("%d. %s" % (number, names[number - 1])))
    out.append("From Debian's package qt6-translations-l10n, built from the source package\n"
               "%s %s, which Debian's archive keeps (pool/main/q/qt6-translations/).\n"
               "Its copyright file says:\n" % tuple(args.translation_source.split(" ", 1)))
    out.append("Upstream-Name: %s\n" % (translation.header.upstream_name or ""))
    licence = translation_paragraph.license.synopsis.strip()
    out.append("Copyright: %s\n" % (translation_paragraph.copyright or ""))
    out.append("License: %s\n\n" % licence)
    out.append(translation.licence_text(licence).rstrip() + "\n\n")
    for name in licence_names(licence):
        for file in full_texts(name):
            if file not in full:
                full.append(file)

    if args.runtime_map:
        out.append(runtime_section(args, number + 1))

    out.append("\n" + rule("Licence texts"))
    out.append("The full texts of the licences named above, from Qt's LICENSES folder.\n\n")
    for file in full:
        out.append(rule(file, "-"))
        out.append(read_text(os.path.join(root, "LICENSES", file)) + "\n")

    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(out))


LICENCE_PAGE_INTRO = """\
Калькулятор — свободная программа: её можно распространять и изменять на
условиях Стандартной общественной лицензии GNU (GNU General Public License),
опубликованной Фондом свободного программного обеспечения, версии 3 либо (по
вашему выбору) любой более поздней версии. Программа распространяется без
каких-либо гарантий.

Принимать лицензию для установки и использования программы не нужно: она
определяет, на каких условиях программу можно копировать, изменять и
распространять. Ниже — её официальный текст на английском языке; он же
устанавливается рядом с программой в файле LICENSE. Сведения о сторонних
компонентах, входящих в программу (Qt и библиотеки, которые он включает), и
их лицензии — в файле THIRD-PARTY-NOTICES.txt там же.

"""


def licence_page(args):
    text = LICENCE_PAGE_INTRO + read_text(args.licence)
    with open(args.out, "wb") as f:
        f.write(b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    c = commands.add_parser("collect")
    c.add_argument("--source", required=True)
    c.add_argument("--build", required=True)
    c.add_argument("--out", required=True)
    c.add_argument("--package", required=True, help="Debian source package, e.g. qt6-base")
    c.add_argument("--version", required=True, help="its version, e.g. 6.4.2+dfsg-10")
    c.add_argument("--qt-version", required=True)
    w = commands.add_parser("write")
    w.add_argument("--attribution", required=True)
    w.add_argument("--translation-copyright", required=True)
    w.add_argument("--translation-source", required=True,
                   help="the translation's Debian source package and version, e.g. 'qt6-translations 6.4.2-1'")
    w.add_argument("--without-targets", default="",
                   help="Qt targets that calculator.exe does not link, comma-separated (e.g. Test)")
    w.add_argument("--runtime-map", help="GNU ld's map of calculator.exe")
    w.add_argument("--runtime-copyright", help="debian/copyright of mingw-w64")
    w.add_argument("--runtime-source", help='the source package, e.g. "mingw-w64 10.0.0-3"')
    w.add_argument("--out", required=True)
    p = commands.add_parser("licence-page")
    p.add_argument("--licence", required=True)
    p.add_argument("--out", required=True)
    args = parser.parse_args()
    {"collect": collect, "write": write, "licence-page": licence_page}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
