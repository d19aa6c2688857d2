#!/usr/bin/env python3
"""The setup.exe that nyxbuild writes, checked on the host with tools that
do not share its code: python3-pefile reads it without a warning and finds
the definition (17), the uninstaller (5) and the internet updater (16) and the
product's version strings; osslsigncode signs and verifies it with a test
certificate made here; two builds are the same bytes; bad input ends with
exit code 2, a clear message and no file left behind.

    python3 tests/tools/nyxbuild_outputs.py [build-root]   (default: build)

Needs build/native (nyxbuild) and build/win64 (setup.exe). The last line is
"tools: N passed, N failed".
"""
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    import pefile
except ImportError:  # the Debian package serves the system's python3
    if sys.executable != "/usr/bin/python3" and Path("/usr/bin/python3").exists():
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    raise

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "build"
NYXBUILD = BUILD / "native" / "nyxbuild"
STUB = BUILD / "win64" / "setup.exe"
UPDATER = BUILD / "win64" / "nyxexitcode.exe"  # any x64 program stands in for it
SAMPLE = REPO / "samples" / "demo"
RT_RCDATA, RT_VERSION = 10, 16

passed, failed = 0, 0


def test(function):
    global passed, failed
    try:
        function()
        passed += 1
        print(f"PASS {function.__name__}")
    except AssertionError as e:
        failed += 1
        print(f"FAIL {function.__name__}: {e}")
    return function


def nyxbuild(*args):
    return subprocess.run([str(NYXBUILD), *map(str, args)], capture_output=True, text=True, timeout=120)


def sample_dist(root):
    """The sample project's distribution folder: its files and the program."""
    dist = Path(root) / "dist"
    shutil.copytree(SAMPLE / "files", dist)
    shutil.copy(BUILD / "win64" / "nyxnotes.exe", dist / "nyxnotes.exe")
    return dist


def build(dist, out, *extra):
    result = nyxbuild("build", SAMPLE / "NYXset.dat", "--dist", dist, "-o", out, "--stub", STUB, *extra)
    assert result.returncode == 0, f"nyxbuild build: {result.returncode} {result.stdout} {result.stderr}"
    return Path(out).read_bytes()


def resources(pe):
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                found[(kind.id, entry.id)] = data
    return found


@test
def two_builds_are_the_same_bytes():
    with tempfile.TemporaryDirectory() as work:
        dist = sample_dist(work)
        first = build(dist, Path(work) / "a.exe")
        os.utime(SAMPLE / "NYXset.dat")  # a newer time stamp changes nothing
        second = build(dist, Path(work) / "b.exe")
        assert first == second, "two builds of the same inputs differ"
        assert first != STUB.read_bytes()


@test
def pefile_reads_it_without_warnings():
    with tempfile.TemporaryDirectory() as work:
        image = build(sample_dist(work), Path(work) / "setup.exe", "--updater", UPDATER)
        pe = pefile.PE(data=image)
        assert pe.get_warnings() == [], pe.get_warnings()
        assert pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum(), "check sum"
        found = resources(pe)
        for rid in (17, 5, 16):
            assert (RT_RCDATA, rid) in found, f"RCDATA {rid} missing: {sorted(found)}"
        # Carried compressed, as the setup unpacks it: a whole gzip frame.
        assert gzip.decompress(found[(RT_RCDATA, 16)]) == UPDATER.read_bytes(), "the updater is not carried as given"
        assert found[(RT_RCDATA, 17)].startswith(b"&2lal,][fO:PKmKs^Wnnv@@K'ZaM,j\r\n"), "definition marker"
        assert b"NYX Demo Notes" not in found[(RT_RCDATA, 17)], "the definition is readable"
        strings = {}
        for info in pe.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        assert strings.get("ProductName") == "NYX Demo Notes", strings
        assert strings.get("ProductVersion") == "1.0", strings
        assert strings.get("CompanyName") == "NYX Demo Publisher", strings
        fixed = pe.VS_FIXEDFILEINFO[0]
        assert (fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x10000, 0), "fixed product version"
        last = pe.sections[-1]
        assert last.PointerToRawData + last.SizeOfRawData == len(image), "data after the last section"


@test
def the_stubs_own_updater_stays_unless_one_is_given():
    with tempfile.TemporaryDirectory() as work:
        w = Path(work)
        (w / "stub").mkdir()
        shutil.copy(STUB, w / "stub" / "setup.exe")
        own = resources(pefile.PE(str(STUB))).get((RT_RCDATA, 16))
        assert own, "the stub carries no updater"
        # Another updater program beside the stub is not taken over its own.
        shutil.copy(UPDATER, w / "stub" / "nyxupdater.exe")
        dist = sample_dist(work)
        r = nyxbuild("build", SAMPLE / "NYXset.dat", "--dist", dist, "-o", w / "a.exe", "--stub", w / "stub" / "setup.exe")
        assert r.returncode == 0, r.stderr
        assert resources(pefile.PE(str(w / "a.exe")))[(RT_RCDATA, 16)] == own, "the stub's updater was replaced"


@test
def osslsigncode_signs_and_verifies_it():
    with tempfile.TemporaryDirectory() as work:
        w = Path(work)
        image = w / "setup.exe"
        build(sample_dist(work), image)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=NYX Builder Test Publisher", "-keyout", w / "key.pem",
                        "-out", w / "cert.pem"], check=True, capture_output=True)
        signed = w / "setup-signed.exe"
        sign = subprocess.run(["osslsigncode", "sign", "-certs", w / "cert.pem", "-key", w / "key.pem",
                               "-n", "NYX Demo Notes Setup", "-h", "sha256", "-in", image, "-out", signed],
                              capture_output=True, text=True)
        assert sign.returncode == 0, f"osslsigncode sign: {sign.stdout} {sign.stderr}"
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", w / "cert.pem", "-in", signed],
                                capture_output=True, text=True)
        assert verify.returncode == 0, f"osslsigncode verify: {verify.stdout} {verify.stderr}"
        assert "Signature verification: ok" in verify.stdout, verify.stdout
        pe = pefile.PE(str(signed))
        assert pe.get_warnings() == [], pe.get_warnings()
        # A signed setup is a stub too: its signature goes, nothing else breaks.
        again = nyxbuild("build", SAMPLE / "NYXset.dat", "--dist", w / "dist", "-o", w / "re.exe",
                         "--stub", signed)
        assert again.returncode == 0 and "signature" in again.stderr, again.stderr
        assert pefile.PE(str(w / "re.exe")).get_warnings() == []


@test
def describe_gives_the_facts_of_the_built_setup():
    with tempfile.TemporaryDirectory() as work:
        image = Path(work) / "setup.exe"
        build(sample_dist(work), image)
        facts = json.loads(nyxbuild("describe", image).stdout)
        assert facts["productName"] == "NYX Demo Notes" and facts["version"] == "1.0", facts
        assert facts["addRemoveKey"] == "NYX Demo Notes 1.0 ", facts
        assert facts["defaultInstallFolder"] == "%ProgramFiles%\\NYX Demo Notes", facts
        assert facts["architecture"] == "x64" and facts["installs64Bit"] is True, facts
        yaml = nyxbuild("describe", image, "--winget").stdout
        assert "ProductCode: 'NYX Demo Notes 1.0 '" in yaml, yaml


@test
def bad_input_ends_with_2_and_writes_nothing():
    with tempfile.TemporaryDirectory() as work:
        w = Path(work)
        dist = sample_dist(work)
        stub = STUB.read_bytes()
        (w / "truncated.exe").write_bytes(stub[: len(stub) // 2])
        (w / "text.exe").write_text("this is not a program\n")
        no_resources = bytearray(stub)
        pe_at = int.from_bytes(stub[0x3C:0x40], "little")
        directory = pe_at + 24 + 112 + 2 * 8  # PE32+: the resource directory entry
        no_resources[directory:directory + 8] = bytes(8)
        (w / "no-resources.exe").write_bytes(bytes(no_resources))
        (w / "binary.dat").write_bytes(b"<PROGRAMINFO>\r\nNAME:x\r\n\x00\x01\x02\xff" * 4)
        with open(w / "huge.dat", "wb") as f:
            f.truncate(64 << 20)
        cases = [
            ("truncated stub", SAMPLE / "NYXset.dat", w / "truncated.exe", "outside the file"),
            ("stub that is no program", SAMPLE / "NYXset.dat", w / "text.exe", "not a Windows program"),
            ("stub without resources", SAMPLE / "NYXset.dat", w / "no-resources.exe", "no resource section"),
            ("x86 asked of an x64 stub", SAMPLE / "NYXset.dat", STUB, "not x86"),
            ("definition that is not text", w / "binary.dat", STUB, "not text"),
            ("huge definition", w / "huge.dat", STUB, "too large"),
        ]
        for name, definition, stub_path, message in cases:
            out = w / "out" / "setup.exe"
            out.parent.mkdir(exist_ok=True)
            extra = ["--arch", "x86"] if "x86" in name else []
            r = nyxbuild("build", definition, "--dist", dist, "-o", out, "--stub", stub_path, *extra)
            assert r.returncode == 2, f"{name}: exit {r.returncode}"
            assert message in r.stdout + r.stderr, f"{name}: {r.stdout} {r.stderr}"
            assert list(out.parent.iterdir()) == [], f"{name}: left {list(out.parent.iterdir())}"
        # An earlier setup.exe stays as it was when a build fails.
        out.write_bytes(b"earlier")
        r = nyxbuild("build", SAMPLE / "NYXset.dat", "--dist", dist, "-o", out, "--stub", w / "truncated.exe")
        assert r.returncode == 2 and out.read_bytes() == b"earlier", "a failed build touched the output"


@test
def check_exit_codes_follow_the_findings():
    with tempfile.TemporaryDirectory() as work:
        w = Path(work)
        dist = sample_dist(work)
        sample = (SAMPLE / "NYXset.dat").read_bytes()
        (w / "warn.dat").write_bytes(sample.replace(b"UNINSTALLSUPPORT:1", b"UNINSTALLSUPPORT:0"))
        (w / "error.dat").write_bytes(sample.replace(b"</PROGRAMINFO>", b"</PROGRAMINFO>\r\n<PREREQUISITES>\r\nHD:5\r\n</PREREQUISITES>"))
        for definition, code, text in [(SAMPLE / "NYXset.dat", 0, ""),
                                       (w / "warn.dat", 1, "warn.dat:5: warning: WARNING: No uninstall"),
                                       (w / "error.dat", 2, "error.dat:9: error: HD: setting must specify")]:
            r = nyxbuild("check", definition, "--dist", dist)
            assert r.returncode == code, f"{definition.name}: exit {r.returncode} {r.stdout}"
            assert text in r.stdout, r.stdout
            assert bool(text) == bool(r.stdout), r.stdout


print(f"tools: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
