"""The console's end-to-end pieces: simulated boards, ventaro-host with the
console, and headless Chromium driven through chromedriver. Only loopback
traffic: every server listens on 127.0.0.1 or is reached through it."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.expected_conditions import staleness_of
from selenium.webdriver.support.ui import WebDriverWait

BUILD = os.environ["VENTARO_BUILD"]
SOURCE = os.environ["VENTARO_SOURCE"]
SCENARIOS = os.path.join(SOURCE, "simulator", "scenarios")
TOKEN = "console-test-token-5f1c2a9e"
WAIT_SECONDS = 30


def wait_for(what, predicate, seconds=WAIT_SECONDS, every=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(every)


class Work:
    """A scratch folder and the programs started in it, ended by their ids."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="ventaro-console-")
        self.processes = []

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, text):
        with open(self.file(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.file(name)

    def start(self, argv, name):
        process = subprocess.Popen(argv, cwd=self.path, stdin=subprocess.DEVNULL,
                                   stdout=open(self.file(name + ".out"), "w"),
                                   stderr=open(self.file(name + ".err"), "w"))
        self.processes.append(process)
        return process

    def read(self, name):
        with open(self.file(name), encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.path, ignore_errors=True)


def start_simulator(work, name, scenario, steps=()):
    argv = [os.path.join(BUILD, "ventaro-sim"), "--tcp", "127.0.0.1:0",
            "--scenario", os.path.join(SCENARIOS, scenario)]
    for step in steps:
        argv += ["--step", step]
    work.start(argv, name)
    return wait_for(f"{name} to serve", lambda: work.read(name + ".out").strip())


def start_host(work, args, name="host"):
    """ventaro-host with the console; its address once it listens."""
    process = work.start([os.path.join(BUILD, "ventaro-host")] + args, name)
    pattern = re.compile(r"console on (http://\S+/)")

    def address():
        # A host that runs a round or two may have ended already.
        ended = process.poll() is not None
        found = pattern.search(work.read(name + ".err"))
        if found:
            return found.group(1)
        if ended:
            raise AssertionError(f"{name} ended: {work.read(name + '.err')}")
        return None

    return wait_for("the console to listen", address)


def copy_demo_ini(work, data_ids, extra_ai=None):
    """The demo site's definition file for each data id, so alarms carry ids."""
    os.makedirs(work.file("ini"), exist_ok=True)
    with open(os.path.join(SOURCE, "scripts", "demo", "ini", "1.yaml"), encoding="utf-8") as f:
        text = f.read()
    for data_id in data_ids:
        extra = ""
        if extra_ai and data_id in extra_ai:
            extra = "".join(f'  {json.dumps(k, ensure_ascii=False)}: '
                            f'{json.dumps(v, ensure_ascii=False)}\n'
                            for k, v in extra_ai[data_id].items())
        body = text.replace("AI:\n", "AI:\n" + extra, 1)
        work.write(os.path.join("ini", f"{data_id}.yaml"), body)


def http(method, url, token=None, body=None, headers=None):
    """(status, headers, body text) of one request, redirects not followed."""
    request = urllib.request.Request(url, method=method, data=body)
    for key, value in (headers or {}).items():
        request.add_header(key, value)
    if token:
        request.add_header("Authorization", "Bearer " + token)

    class NoRedirect(urllib.request.HTTPRedirectHandler):
        def redirect_request(self, *args, **kwargs):
            return None

    opener = urllib.request.build_opener(NoRedirect)
    try:
        with opener.open(request, timeout=10) as response:
            return response.status, dict(response.headers), response.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read().decode()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def browser(work):
    """Headless Chromium with a fresh profile that reaches nothing but loopback."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage", "--window-size=1400,1000",
                 "--lang=zh-CN", "--user-data-dir=" + work.file("chromium-profile")):
        options.add_argument(flag)
    # The sandbox needs user namespaces that root in a container lacks.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(executable_path="/usr/bin/chromedriver",
                      log_path=work.file("chromedriver.log"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(WAIT_SECONDS)
    return driver


def sign_in(driver, address, token=TOKEN):
    """Submits the login form and waits for the answer's page."""
    driver.get(address + "login")
    field = driver.find_element(By.ID, "token")
    field.send_keys(token)
    driver.find_element(By.ID, "sign-in").click()
    WebDriverWait(driver, WAIT_SECONDS).until(staleness_of(field))


def until(driver, what, condition, seconds=WAIT_SECONDS):
    try:
        # The page redraws its rows as the board's rounds come in; a row
        # read while it is replaced is read again at the next poll.
        return WebDriverWait(driver, seconds, poll_frequency=0.05,
                             ignored_exceptions=[StaleElementReferenceException]).until(
                                 lambda d: condition(d))
    except Exception as error:
        # What the page showed, for the one who reads the failure.
        folder = os.path.join(BUILD, "console-e2e-failures")
        os.makedirs(folder, exist_ok=True)
        shot = os.path.join(folder, re.sub(r"\W+", "-", what) + ".png")
        driver.save_screenshot(shot)
        raise AssertionError(f"timed out waiting for {what} (page: {shot})") from error


def row_texts(driver, selector):
    """The cells' texts of the rows under selector, read in one go."""
    return driver.execute_script(
        "return [...document.querySelectorAll(arguments[0])]"
        ".map(r => [...r.children].map(c => c.textContent));", selector)


def screenshot(driver, name, whole_page=False):
    """Into VENTARO_SCREENSHOTS when set (make console-screenshots points it
    at docs/); whole_page grows the window to the page's height first."""
    folder = os.environ.get("VENTARO_SCREENSHOTS")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    if whole_page:
        height = driver.execute_script("return document.documentElement.scrollHeight")
        driver.set_window_size(1400, min(height + 140, 6000))
    driver.save_screenshot(os.path.join(folder, name))
    if whole_page:
        driver.set_window_size(1400, 1000)
