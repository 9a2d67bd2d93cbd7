"""The packaged bootstrap script, run as the launcher runs it, against temporary runtime roots."""

import fcntl
import glob
import hashlib
import importlib.util
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

SOURCE = os.environ.get("VLMR_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
import connect_proxy  # noqa: E402
import https_server  # noqa: E402
import wheelhouse  # noqa: E402

PACKAGED = os.path.join(SOURCE, "resources", "runtime")
SCRIPT = os.path.join(PACKAGED, "bootstrap.py")
PYTHON = "/usr/bin/python3"
ENVIRONMENTS = ("main", "seedvc", "mlx")

RECORD_TYPES = {"label": str, "percent": int, "state": str, "message": str, "step": int,
                "total_steps": int, "download_path": str, "download_total": int}
RECEIPT_KEYS = {"runtime_id", "main_python", "seedvc_python", "mlx_python", "main_bin", "generation_lock"}
INSTALL_FAILED = "The voice engines could not be installed. Choose Show details for the log, then retry."
CREATE_FAILED = "The engine environments could not be created. Choose Show details for the log, then retry."
DOWNLOAD_FAILED = "The voice engines could not be downloaded. Check the internet connection, then retry setup."
VERIFY_FAILED = "A voice engine download failed checksum verification. Please retry setup."
NOWHERE = "https://127.0.0.1:9/"  # nothing listens: a wheel from there must come from the bundle


def sha256_file(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def build_wheel(folder, name="vlmr_tiny", version="1.0", padding=0):
    return wheelhouse.build_wheel(folder, name, version, padding)


def lock_text(url, size=1, digest="ab" * 32):
    """A lock naming one wheel at url, by hand: for wheels no test server holds."""
    return ('lock-version = "1.0"\ncreated-by = "tests"\n[[packages]]\nname = "{}"\n[[packages.wheels]]\n'
            'url = "{}"\nsize = {}\nhashes = {{sha256 = "{}"}}\n').format(url.rsplit("/", 1)[1].split("-")[0], url,
                                                                      size, digest)


class SilentServer:
    """A TCP listener on 127.0.0.1 that accepts connections and never answers, so a download waits."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connected = threading.Event()
        self.clients = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.clients.append(client)
            self.connected.set()

    def close(self):
        self.listener.close()
        for client in self.clients:
            client.close()


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/{}/stat".format(entry)) as handle:
                fields = handle.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def has_ended(pid):
    """Gone, or a zombie that only waits for a reaper."""
    try:
        with open("/proc/{}/stat".format(pid)) as handle:
            return handle.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


class BootstrapCase(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="vlmr-bootstrap-")
        self.addCleanup(self.temp.cleanup)
        self.fresh_start()
        self.extra_environment = {}
        self.runtime_id = sha256_file(os.path.join(SOURCE, "resources", "runtime-manifests", "aarch64-apple-darwin.json"))

    def fresh_start(self):
        self.base = tempfile.mkdtemp(dir=self.temp.name)
        self.root = self.path("data", "Vellmora", "runtime")
        os.makedirs(self.root)
        self.progress = os.path.join(self.root, "setup-progress.json")
        self.records = self.path("records.jsonl")

    def path(self, *parts):
        return os.path.join(self.base, *parts)

    def environment(self, **extra):
        environment = {key: value for key, value in os.environ.items() if not key.startswith("PIP_")}
        environment.update(HOME=self.path("home"), XDG_CACHE_HOME=self.path("cache"),
                           XDG_CONFIG_HOME=self.path("config"), PIP_CONFIG_FILE=os.devnull,
                           VLMR_BOOTSTRAP_RECORD_LOG=self.records)
        environment.update(self.extra_environment, **extra)
        return environment

    def resources(self, main=(), seedvc=(), mlx=(), bundled=(), url=NOWHERE, manifest=None):
        """A packaged runtime folder whose locks name these wheels at `url` (or hold this TOML text)."""
        folder = self.path("resources")
        os.makedirs(os.path.join(folder, "engines"))
        if manifest is not None:
            with open(os.path.join(folder, "runtime-manifest.json"), "w") as handle:
                json.dump(manifest, handle)
        for name, wheels in (("main", main), ("seedvc", seedvc), ("mlx", mlx)):
            lock = os.path.join(folder, "engines", "pylock.{}.toml".format(name))
            if isinstance(wheels, str):
                self.write_file(lock, wheels)
            elif wheels:
                wheelhouse.write_lock(lock, wheels, url)
        for wheel in bundled:
            os.makedirs(os.path.join(folder, "wheels"), exist_ok=True)
            shutil.copy(wheel, os.path.join(folder, "wheels"))
        return folder

    def serve(self, *faults, padding=0):
        """The HTTPS test server with one wheel of its own; CURL_CA_BUNDLE trusts it in every run."""
        wheel = build_wheel(self.path("served"), "vlmr_served", padding=padding)
        server = https_server.ServerProcess(self.path("served"), self.path("server"), *faults)
        self.addCleanup(server.stop)
        self.extra_environment["CURL_CA_BUNDLE"] = server.cert
        return server, wheel

    def command(self, resources, python=PYTHON, indexes=()):
        return [python, "-u", SCRIPT, "--runtime-root", self.root, "--resources", resources,
                "--progress", self.progress, "--runtime-id", self.runtime_id,
                *[argument for index in indexes for argument in ("--engine-index", index)]]

    def bootstrap(self, resources, python=PYTHON, indexes=(), **extra):
        return subprocess.run(self.command(resources, python, indexes), env=self.environment(**extra),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=240)

    def written_records(self):
        with open(self.records, encoding="utf-8") as handle:
            return [json.loads(line) for line in handle if line.strip()]

    def record(self):
        with open(self.progress, encoding="utf-8") as handle:
            return json.load(handle)

    def receipt(self):
        with open(os.path.join(self.root, "runtime.json"), encoding="utf-8") as handle:
            return json.load(handle)

    def generation(self):
        return os.path.dirname(self.receipt()["generation_lock"])

    def generations(self):
        return sorted(name for name in os.listdir(self.root)
                      if name.startswith("python-") and not os.path.islink(os.path.join(self.root, name)))

    def installed_state(self):
        """The receipt's bytes and every entry of the generation it names, to compare across attempts."""
        with open(os.path.join(self.root, "runtime.json"), "rb") as handle:
            state = {"runtime.json": handle.read()}
        for folder, _, files in os.walk(self.generation()):
            for name in files:
                path = os.path.join(folder, name)
                info = os.lstat(path)
                state[path] = (info.st_ino, info.st_size, info.st_mtime_ns)
        return state

    def assertRuns(self, interpreter):
        result = subprocess.run([interpreter, "-c", "pass"], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    @staticmethod
    def write_file(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as handle:
            handle.write(text)

    @staticmethod
    def write_executable(path, text):
        with open(path, "w") as handle:
            handle.write(text)
        os.chmod(path, 0o755)

    def assertWellFormed(self, record):
        kinds = {**RECORD_TYPES, "download_done": int}  # several downloads at once add their bytes so far
        self.assertEqual(set(record) | {"download_done"}, set(kinds), record)
        for key, value in record.items():
            # bool is an int in Python, never in the record
            self.assertIs(type(value), kinds[key], "{} in {}".format(key, record))
        self.assertEqual(record["total_steps"], 4)
        self.assertIn(record["step"], (2, 3, 4))
        self.assertIn(record["state"], ("running", "failed", "complete"))


class SuccessfulSetup(BootstrapCase):
    def test_packaged_locks_set_up_offline_with_a_valid_receipt(self):
        result = self.bootstrap(PACKAGED, PIP_INDEX_URL="http://127.0.0.1:9/unreachable")
        self.assertEqual(result.returncode, 0, result.stderr)

        receipt = self.receipt()
        self.assertEqual(receipt["runtime_id"], self.runtime_id)
        for name in ENVIRONMENTS:
            interpreter = receipt[name + "_python"]
            self.assertIsInstance(interpreter, str)
            self.assertTrue(os.path.isabs(interpreter))
            self.assertTrue(os.path.isfile(interpreter) and os.access(interpreter, os.X_OK), interpreter)
            prefix = subprocess.run([interpreter, "-c", "import sys; print(sys.prefix)"],
                                    capture_output=True, text=True, timeout=60).stdout.strip()
            self.assertEqual(prefix, os.path.join(self.generation(), "envs", name))
        self.assertEqual(receipt["main_bin"], os.path.dirname(receipt["main_python"]))
        self.assertEqual(set(receipt) - {"ffmpeg_path"}, RECEIPT_KEYS)
        self.assertEqual(os.path.dirname(self.generation()), self.root)
        self.assertTrue(os.path.basename(self.generation()).startswith("python-"))
        self.assertTrue(os.path.isfile(receipt["generation_lock"]))
        if "ffmpeg_path" in receipt:
            self.assertTrue(os.access(receipt["ffmpeg_path"], os.X_OK))

        final = self.record()
        self.assertWellFormed(final)
        self.assertEqual((final["state"], final["percent"], final["message"]), ("complete", 100, ""))

    def test_every_record_has_the_eight_members_and_running_ones_show_a_step(self):
        server, served = self.serve()
        result = self.bootstrap(self.resources(main=[served], url=server.url("/")))
        self.assertEqual(result.returncode, 0, result.stderr)
        records = self.written_records()
        self.assertGreaterEqual(len(records), 3)
        for record in records:
            self.assertWellFormed(record)
        running = [record for record in records if record["state"] == "running"]
        self.assertEqual({record["step"] for record in running}, {2, 3, 4})
        for record in running:
            self.assertTrue(record["label"].endswith("\u2026"), record)
            self.assertEqual(record["message"], "", "a message would hide the step line")
            # The window's first line is "Step N of M · label" and must not wrap onto the second.
            self.assertLessEqual(len(record["label"]), 64, record)
        installing = [record["label"] for record in running if record["step"] == 3]
        self.assertEqual(sorted(set(installing), key=installing.index),
                         ["Checking the voice engine files\u2026", "Downloading the voice engines: 0 of 1 files\u2026",
                          "Installing the voice engines: 2 of 3 ready\u2026"])
        downloading = [record for record in running if record["download_path"]]
        self.assertEqual({(record["download_path"], record["download_total"]) for record in downloading},
                         {(os.path.join(self.root, "downloads", "engines"), os.path.getsize(served))})
        done = [record["download_done"] for record in downloading]
        self.assertEqual(done, sorted(done))
        # The studio runs with -B: whatever was installed has its bytecode already.
        site = glob.glob(os.path.join(self.generation(), "envs", "main", "lib", "python3*", "site-packages"))[0]
        modules = glob.glob(os.path.join(site, "**", "*.py"), recursive=True)
        self.assertIn(os.path.join(site, "vlmr_served", "__init__.py"), modules)
        self.assertEqual([path for path in modules if not os.path.isfile(importlib.util.cache_from_source(path))], [])
        percents = [record["percent"] for record in records]
        self.assertEqual(percents, sorted(percents))
        self.assertEqual(records[-1]["state"], "complete")
        self.assertEqual(records[-1], self.record())

    def test_bundled_wheel_installs_without_a_download_into_its_own_environment(self):
        wheel = build_wheel(self.path("wheels"))
        resources = self.resources(main=[wheel], bundled=[wheel])
        result = self.bootstrap(resources, PIP_INDEX_URL="http://127.0.0.1:9/unreachable",
                                VLMR_PROXY_HELPER=self.path("no-helper"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("--no-index", result.stdout)
        self.assertNotIn("curl", result.stdout)
        self.assertNotIn("No proxy answer", result.stderr, "nothing to download, nothing to ask")

        receipt = self.receipt()
        found = subprocess.run([receipt["main_python"], "-c", "import vlmr_tiny; print(vlmr_tiny.VERSION)"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(found.stdout.strip(), "1.0", found.stderr)
        elsewhere = subprocess.run([receipt["seedvc_python"], "-c", "import vlmr_tiny"],
                                   capture_output=True, timeout=60)
        self.assertNotEqual(elsewhere.returncode, 0, "engines must stay in their own environment")

    def test_each_host_is_asked_once_for_its_proxy_and_downloads_go_through_it(self):
        server, served = self.serve()
        other = build_wheel(self.path("served"), "vlmr_other")
        proxy = connect_proxy.ConnectProxy("u:p w", lifetime=120)
        asked = self.path("asked")
        answer = json.dumps({"environment": {"https_proxy": "http://u:p%%20w@127.0.0.1:%d" % proxy.port},
                             "log": "Proxy for 127.0.0.1: http://127.0.0.1:%d (from the system settings)" % proxy.port})
        self.write_executable(self.path("launcher"), "#!/bin/sh\necho \"$*\" >> '%s'\necho '%s'\n" % (asked, answer))
        result = self.bootstrap(self.resources(main=[served, other], url=server.url("/")),
                                VLMR_PROXY_HELPER=self.path("launcher"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(proxy.tunnels, 2)
        with open(asked) as handle:
            self.assertEqual(len(handle.read().splitlines()), 1)
        self.assertIn("Proxy for 127.0.0.1: http://127.0.0.1:%d (from" % proxy.port, result.stdout)

    def test_a_cut_download_resumes_or_starts_again_in_the_same_attempt(self):
        cut = 1_000_000
        servers = {  # the ranges asked for after the cut; where the last answer's body began
            "a server that resumes": ((), ["bytes=1000000-"], cut),
            "a server that ignores Range": (("--ignore-range",), ["bytes=1000000-", None], 0),
        }
        for name, (faults, ranges, last_start) in servers.items():
            with self.subTest(name):
                self.fresh_start()
                server, served = self.serve("--drop-after", str(cut), *faults, padding=2 * cut)
                result = self.bootstrap(self.resources(main=[served], url=server.url("/")))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                first, *later = server.requests()
                self.assertIsNone(first["range"])
                self.assertEqual([request["range"] for request in later], ranges)
                sent = server.sent()
                self.assertEqual((sent[0], sent[-1]), (cut, os.path.getsize(served) - last_start))
                print("\n{}: body bytes sent per answer {}".format(name, sent), file=sys.stderr)
                shutil.rmtree(self.path("served"))

    def test_download_sources_are_tried_in_their_order_and_each_file_checked(self):
        server, served = self.serve()
        name = os.path.basename(served)
        mirrors = self.path("served")
        for index, digest in (("good", None), ("corrupt", None), ("other-digest", "0" * 64)):
            wheelhouse.write_index(os.path.join(mirrors, index), [served], digest)
        with open(os.path.join(mirrors, "corrupt", "packages", name), "r+b") as handle:
            handle.write(b"not a wheel")  # same length, other bytes, and the link's digest is right
        untrusted = https_server.ServerProcess(mirrors, self.path("untrusted"))  # a certificate of its own
        self.addCleanup(untrusted.stop)
        index = server.url("/{}/simple").format
        unusable = ["http://127.0.0.1:9/simple", "ftp://127.0.0.1/simple", "relative/simple", "file:///no/such/folder"]
        rows = {  # download sources, what the server was asked for, the source the wheel came from
            "a mirror index while the origin is closed":
                ([index("good")], ["/good/simple/vlmr-served/", "/good/packages/" + name], "good"),
            "wrong bytes from the first index, the right ones from the second":
                ([index("corrupt"), index("good")], ["/corrupt/simple/vlmr-served/", "/corrupt/packages/" + name,
                                                     "/good/simple/vlmr-served/", "/good/packages/" + name], "good"),
            "another digest, a missing page and a certificate that fails, each once":
                ([index("other-digest"), index("missing"), untrusted.url("/good/simple"), index("good")],
                 ["/other-digest/simple/vlmr-served/", "/missing/simple/vlmr-served/", "/good/simple/vlmr-served/",
                  "/good/packages/" + name], "good"),
            "unusable entries are named once and skipped":
                (unusable + [index("good")], ["/good/simple/vlmr-served/", "/good/packages/" + name], "good"),
            "every source fails, the origin answering 404 once":
                ([index("missing")], ["/missing/simple/vlmr-served/", "/nowhere/" + name], None),
        }
        for row, (indexes, asked, origin) in rows.items():
            with self.subTest(row):
                self.fresh_start()
                before = len(server.requests())
                url = NOWHERE if origin else server.url("/nowhere/")
                result = self.bootstrap(self.resources(main=[served], url=url), indexes=indexes)
                log = result.stdout + result.stderr
                self.assertEqual([request["path"] for request in server.requests()[before:]], asked)
                self.assertEqual(untrusted.requests(), [], "the handshake must fail")
                for entry in unusable:
                    self.assertEqual(log.count("Skipping the download source {}:".format(entry)),
                                     1 if entry in indexes else 0)
                if origin:
                    self.assertEqual(result.returncode, 0, log)
                    self.assertIn("{} came from {}".format(name, server.url("/good/packages/" + name)), log)
                    self.assertEqual(os.listdir(os.path.join(self.root, "downloads", "engines")),
                                     [sha256_file(served)], "a cached file, nothing partial")
                else:
                    self.assertEqual(self.record()["message"], DOWNLOAD_FAILED)
                    self.assertIn("Every download source failed for " + name, log.splitlines())
                shutil.rmtree(self.path("resources"))

    def test_a_folder_filled_from_the_bundle_serves_a_setup_with_the_network_refused(self):
        server, served = self.serve()
        archive = os.path.join(self.path("served"), "releases", "20260414", "cpython-3.12.13+20260414.tar.gz")
        self.write_file(archive, "a stand-in runtime archive")
        manifest = {"python": {"url": server.url("/releases/20260414/cpython-3.12.13%2B20260414.tar.gz"),
                               "sha256": sha256_file(archive), "size": os.path.getsize(archive)}}
        resources = self.resources(main=[served], url=server.url("/"), manifest=manifest)
        folder = self.path("offline folder")
        fill = [PYTHON, os.path.join(PACKAGED, "fill-offline-folder"), "--resources", resources, folder]
        # First the same size with another digest: refused, and the wheel is kept for the next run.
        for archive_bytes, status in (("a stand-in runtime ARCHIVE", 1), ("a stand-in runtime archive", 0)):
            self.write_file(archive, archive_bytes)
            filled = subprocess.run(fill, env=self.environment(), capture_output=True, text=True, timeout=120)
            self.assertEqual(filled.returncode, status, filled.stdout + filled.stderr)
        self.assertEqual([request["path"] for request in server.requests()],
                         [manifest["python"]["url"][len(server.url("")):], "/" + os.path.basename(served),
                          manifest["python"]["url"][len(server.url("")):]], "what was in place was kept")
        self.assertEqual(sorted(os.listdir(folder)), ["20260414", os.path.basename(served)])
        self.assertEqual(os.listdir(os.path.join(folder, "20260414")), [os.path.basename(archive)])
        self.assertEqual(sha256_file(os.path.join(folder, "20260414", os.path.basename(archive))),
                         manifest["python"]["sha256"])

        server.stop()
        os.chmod(folder, 0o555)  # read, never written
        self.addCleanup(os.chmod, folder, 0o755)
        source = "file://" + urllib.parse.quote(folder)
        result = self.bootstrap(resources, indexes=[source], https_proxy="http://127.0.0.1:9/")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("{} came from {}/{}".format(os.path.basename(served), source, os.path.basename(served)),
                      result.stdout)

    def test_a_repair_uses_the_cached_wheel_only_while_it_holds_the_locked_bytes(self):
        server, served = self.serve()
        resources = self.resources(main=[served], url=server.url("/"))
        self.assertEqual(self.bootstrap(resources).returncode, 0)
        cached = os.path.join(self.root, "downloads", "engines", sha256_file(served), os.path.basename(served))

        def same_size_other_bytes():
            with open(cached, "r+b") as handle:
                handle.write(b"\0" * 64)
        rows = {"nothing changed": (lambda: None, 0), "same size, other bytes": (same_size_other_bytes, 1)}
        for name, (change, requests) in rows.items():
            with self.subTest(name):
                change()
                before = len(server.requests())
                result = self.bootstrap(resources)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(len(server.requests()) - before, requests)
                self.assertEqual(sha256_file(cached), sha256_file(served), "the cache keeps what the locks name")

    def test_unused_staging_folders_go_and_the_running_one_stays(self):
        launchers = {
            "interpreter linked into the staging folder": lambda path: os.symlink(PYTHON, path),
            "interpreter wrapped by a script": lambda path: self.write_executable(
                path, '#!/bin/sh\nexec {} "$@"\n'.format(PYTHON)),
        }
        for name, install_interpreter in launchers.items():
            with self.subTest(name):
                self.fresh_start()
                old = os.path.join(self.root, "python-OLD")
                os.makedirs(os.path.join(old, "python", "bin"))
                os.utime(old, (time.time() - 3600, time.time() - 3600))
                current = os.path.join(self.root, "python-CURRENT")
                os.makedirs(os.path.join(current, "python", "bin"))
                interpreter = os.path.join(current, "python", "bin", "python3")
                install_interpreter(interpreter)
                branded = os.path.join(current, "python", "bin", "Vellmora Setup")
                os.symlink(interpreter, branded)
                kept = [current, os.path.join(self.root, "downloads"), os.path.join(self.root, "python-notes")]
                os.makedirs(kept[1])
                with open(kept[2], "w") as handle:
                    handle.write("a file, not a staging folder")

                result = self.bootstrap(self.resources(), python=branded)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertFalse(os.path.exists(old))
                for path in kept:
                    self.assertTrue(os.path.exists(path), path)
                self.assertTrue(os.access(self.receipt()["main_python"], os.X_OK))

    def test_retiring_keeps_what_is_locked_or_linked_and_removes_the_rest(self):
        digest = "ab" * 32
        resources = self.resources(manifest={"python": {"url": "https://example.invalid/r.tar.gz",
                                                        "sha256": digest, "size": 1}})
        self.assertEqual(self.bootstrap(resources).returncode, 0)
        held = self.generation()
        studio = os.open(self.receipt()["generation_lock"], os.O_RDONLY)
        self.addCleanup(os.close, studio)
        fcntl.flock(studio, fcntl.LOCK_SH)

        outside = self.path("outside")
        os.makedirs(outside)
        self.write_file(os.path.join(outside, "canary"), "must stay")
        os.symlink(outside, os.path.join(self.root, "python-LINKED"))
        self.write_file(os.path.join(self.root, "envs", "main", "bin", "python"), "the old layout")
        self.write_file(os.path.join(self.root, "python-HALF", "envs", "main", "pyvenv.cfg"), "no lock yet")
        self.write_file(os.path.join(self.root, ".retired-python-KILLED", "lib", "left"), "a cut-off clean-up")
        downloads = os.path.join(self.root, "downloads")
        for name in (digest + ".tar.gz", "0123.tar.gz", digest + ".tar.gz.part"):
            self.write_file(os.path.join(downloads, name), "archive")
        os.symlink(os.path.join(outside, "canary"), os.path.join(downloads, "linked.tar.gz"))
        engines = os.path.join(downloads, "engines")
        for name in ("cd" * 32 + "/engine-1.0-py3-none-any.whl", "ef" * 32 + ".part"):
            self.write_file(os.path.join(engines, name), "a wheel no lock names")
        os.symlink(outside, os.path.join(engines, "12" * 32))

        result = self.bootstrap(resources)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotEqual(self.generation(), held)
        self.assertEqual(self.generations(), sorted([os.path.basename(held), os.path.basename(self.generation())]))
        self.assertRuns(os.path.join(held, "envs", "main", "bin", "python"))
        self.assertEqual(sorted(os.listdir(self.root)), sorted(
            self.generations() + ["python-LINKED", "downloads", "runtime.json", "setup-progress.json",
                                  "bootstrap.lock"]))
        self.assertEqual(sorted(os.listdir(outside)), ["canary"])
        self.assertEqual(sorted(os.listdir(downloads)), sorted([digest + ".tar.gz", digest + ".tar.gz.part",
                                                                "linked.tar.gz", "engines"]))
        self.assertEqual(os.listdir(engines), [])

        fcntl.flock(studio, fcntl.LOCK_UN)
        with open(os.path.join(self.root, "runtime.json"), "rb") as old:  # a studio reading its receipt
            before = old.read()
            old.seek(0)
            self.assertEqual(self.bootstrap(resources).returncode, 0)
            self.assertEqual(old.read(), before, "the receipt must be replaced, never written in place")
        self.assertEqual(self.generations(), [os.path.basename(self.generation())])
        self.assertTrue(os.path.islink(os.path.join(self.root, "python-LINKED")))
        self.assertEqual(sorted(os.listdir(outside)), ["canary"])

    def test_retiring_spares_a_generation_the_receipt_names_by_the_time_it_is_locked(self):
        sys.path.insert(0, PACKAGED)
        import generations
        switched = os.path.join(self.root, "python-SWITCHED")
        os.makedirs(switched)
        self.write_file(os.path.join(self.root, "runtime.json"),
                        json.dumps({"main_python": os.path.join(switched, "envs", "main", "bin", "python")}))
        generations.retire_generations(self.root, None, [])  # what it kept was read before the switch
        self.assertTrue(os.path.isdir(switched))

    def test_an_old_layout_studio_keeps_its_runtime_for_one_setup(self):
        # The old layout: environments beside the generations, a receipt naming no lock.
        home = os.path.join(self.root, "python-OLD", "python", "bin")
        os.makedirs(home)
        receipt = {"runtime_id": "old"}
        for name in ENVIRONMENTS:
            self.write_file(os.path.join(self.root, "envs", name, "pyvenv.cfg"), "home = {}\n".format(home))
            receipt[name + "_python"] = os.path.join(self.root, "envs", name, "bin", "python")
        self.write_file(os.path.join(self.root, "runtime.json"), json.dumps(receipt))
        kept = sorted(["envs", "python-OLD"])
        for run, expected in (("the first setup", kept), ("the next one", [])):
            with self.subTest(run):
                self.assertEqual(self.bootstrap(self.resources()).returncode, 0)
                self.assertEqual(sorted(set(os.listdir(self.root)) & set(kept)), expected)
                shutil.rmtree(self.path("resources"))

    def test_pip_ignores_the_callers_settings(self):
        home = self.path("home")
        target = self.path("pip-target")
        # Heard by pip, these settings make it install elsewhere, ask another index or refuse to run.
        hostile = "[global]\nuser = true\n[install]\ntarget = {}\n".format(target)
        self.write_file(os.path.join(home, ".config", "pip", "pip.conf"), hostile)
        self.write_file(self.path("machine", "pip", "pip.conf"), hostile)
        self.write_file(self.path("named.conf"), hostile)
        wheel = build_wheel(self.path("wheels"))
        resources = self.resources(main=[wheel], bundled=[wheel])
        result = self.bootstrap(resources, PIP_USER="1", PIP_TARGET=target, PIP_INDEX_URL="http://127.0.0.1:9/",
                                PIP_CONFIG_FILE=self.path("named.conf"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
                                XDG_CONFIG_DIRS=self.path("machine"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        found = subprocess.run([self.receipt()["main_python"], "-c", "import vlmr_tiny; print(vlmr_tiny.__file__)"],
                               capture_output=True, text=True, timeout=60)
        self.assertTrue(found.stdout.startswith(self.generation() + os.sep), found.stdout + found.stderr)
        self.assertFalse(os.path.exists(target))


class FailedSetup(BootstrapCase):
    def test_lock_without_a_wheel_for_this_interpreter_fails_and_keeps_the_previous_runtime(self):
        self.assertEqual(self.bootstrap(self.resources()).returncode, 0)
        before = self.installed_state()
        shutil.rmtree(self.path("resources"))
        resources = self.resources(seedvc=lock_text(NOWHERE + "vlmr_absent_engine-9.9-cp27-cp27m-win32.whl"))
        self.write_file(os.path.join(self.root, "python-KILLED", "envs", "main", "pyvenv.cfg"), "a killed attempt's")
        result = self.bootstrap(resources)

        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(self.generations(), [os.path.basename(self.generation())], "a failed attempt's or leftover")
        final = self.record()
        self.assertWellFormed(final)
        self.assertEqual(final["state"], "failed")
        self.assertEqual((final["message"], final["step"]), (INSTALL_FAILED, 3))
        self.assertEqual(self.installed_state(), before)
        for name in ENVIRONMENTS:
            self.assertRuns(self.receipt()[name + "_python"])
        self.assertIn("vlmr_absent_engine", result.stdout + result.stderr, "the log names the package")
        for record in self.written_records():
            self.assertWellFormed(record)

    def test_a_wheel_that_fails_verification_twice_installs_nothing(self):
        self.assertEqual(self.bootstrap(self.resources()).returncode, 0)
        before = self.installed_state()
        shutil.rmtree(self.path("resources"))
        server, served = self.serve("--wrong-bytes")
        stuck = SilentServer()  # the first failure stops the other environment's download too
        self.addCleanup(stuck.close)
        began = time.monotonic()
        result = self.bootstrap(self.resources(main=[served], url=server.url("/"), seedvc=lock_text(
            "https://127.0.0.1:{}/vlmr_stuck-1.0-py3-none-any.whl".format(stuck.port))))
        self.assertLess(time.monotonic() - began, 30)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual((self.record()["message"], self.record()["step"]), (VERIFY_FAILED, 3))
        self.assertEqual(len(server.requests()), 2, "fetched once more, then given up")
        self.assertNotIn(" -m pip ", result.stdout)
        self.assertEqual(os.listdir(os.path.join(self.root, "downloads", "engines")), [])
        self.assertEqual(self.installed_state(), before)
        self.assertEqual(self.generations(), [os.path.basename(self.generation())])

    def test_blocked_environment_folder_fails_at_creation(self):
        staging = os.path.join(self.root, "python-CURRENT")
        os.makedirs(os.path.join(staging, "python", "bin"))
        os.symlink(PYTHON, os.path.join(staging, "python", "bin", "python3"))
        self.write_file(os.path.join(staging, "envs"), "not a folder")
        result = self.bootstrap(self.resources(), python=os.path.join(staging, "python", "bin", "python3"))
        self.assertNotEqual(result.returncode, 0)
        final = self.record()
        self.assertWellFormed(final)
        self.assertEqual((final["state"], final["message"], final["step"]), ("failed", CREATE_FAILED, 2))
        self.assertFalse(os.path.exists(os.path.join(self.root, "runtime.json")))
        self.assertEqual(sorted(os.listdir(self.root)), ["bootstrap.lock", "setup-progress.json"],
                         "the attempt's generation goes with it")


class Cancellation(BootstrapCase):
    """curl is kept waiting on a local server that never answers, then the script is stopped.

    curl stays in the script's process group, so a SIGTERM to that group reaches both; a SIGKILL
    to the script alone reaches curl only through the parent-death signal."""

    def start_stuck_install(self):
        index = SilentServer()
        self.addCleanup(index.close)
        url = "https://127.0.0.1:{}/vlmr_slow_{}-1.0-py3-none-any.whl"
        resources = self.resources(main=lock_text(url.format(index.port, "main")),
                                   seedvc=lock_text(url.format(index.port, "seedvc"), digest="cd" * 32))
        script = subprocess.Popen(self.command(resources), env=self.environment(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.reap, script)
        self.assertTrue(index.connected.wait(120), "curl never asked the server")
        deadline = time.monotonic() + 10
        while len(index.clients) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        downloads = [pid for pid in children_of(script.pid) if b"curl" in self.cmdline(pid)]
        self.assertEqual(len(downloads), 2, "both environments' wheels download at once")
        return script, downloads

    @staticmethod
    def cmdline(pid):
        try:
            with open("/proc/{}/cmdline".format(pid), "rb") as handle:
                return handle.read()
        except OSError:
            return b""

    @staticmethod
    def reap(script):
        if script.poll() is None:
            os.killpg(script.pid, signal.SIGKILL)
            script.wait()

    def test_waits_for_an_earlier_bootstraps_clean_up_before_touching_the_runtime(self):
        leftover = os.path.join(self.root, ".retired-python-EARLIER", "left")
        self.write_file(leftover, "what the earlier one is removing")
        earlier = os.open(os.path.join(self.root, "bootstrap.lock"), os.O_RDWR | os.O_CREAT)
        self.addCleanup(os.close, earlier)
        fcntl.flock(earlier, fcntl.LOCK_EX)
        script = subprocess.Popen(self.command(self.resources()), env=self.environment(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.reap, script)
        while not os.path.exists(self.progress) and script.poll() is None:
            time.sleep(0.05)
        self.assertEqual(self.record()["label"], "Waiting for an earlier setup to finish\u2026")
        time.sleep(0.5)
        self.assertEqual((os.path.exists(leftover), self.generations()), (True, []))
        fcntl.flock(earlier, fcntl.LOCK_UN)
        self.assertEqual(script.wait(timeout=120), 0)
        self.assertFalse(os.path.exists(leftover))

    def test_a_stop_ends_the_script_and_its_download_within_a_second(self):
        # A cancel removes the attempt's generation; a killed attempt's is the next one's to retire.
        stops = {
            "SIGTERM to the process group": (lambda pid: os.killpg(pid, signal.SIGTERM), 1),
            "SIGKILL to the script alone": (lambda pid: os.kill(pid, signal.SIGKILL), 2),
            "SIGTERM to the script alone": (lambda pid: os.kill(pid, signal.SIGTERM), 1),
        }
        for name, (stop, generations_left) in stops.items():
            with self.subTest(name):
                self.fresh_start()
                self.assertEqual(self.bootstrap(self.resources()).returncode, 0)
                before = self.installed_state()
                shutil.rmtree(self.path("resources"))
                script, downloads = self.start_stuck_install()
                stop(script.pid)
                began = time.monotonic()
                status = script.wait(timeout=10)
                self.assertLess(time.monotonic() - began, 1.0)
                self.assertNotEqual(status, 0)
                while not all(map(has_ended, downloads)) and time.monotonic() - began < 1.0:
                    time.sleep(0.02)
                self.assertTrue(all(map(has_ended, downloads)), "a curl outlived the script")
                # A cancel leaves no failure text, so the launcher's own "Setup cancelled." shows.
                self.assertNotEqual(self.record()["state"], "failed")
                self.assertEqual(self.installed_state(), before)
                self.assertEqual(len(self.generations()), generations_left)


if __name__ == "__main__":
    unittest.main()
