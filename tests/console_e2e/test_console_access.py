"""A console bound to every address (0.0.0.0), reached through 127.0.0.1:
without the token every request is refused; with it the API and the page
open. Without a token the host refuses such an address outright."""
import json
import os
import subprocess
import unittest

from selenium.webdriver.common.by import By

import console_fixture as f

PATHS = ["/", "/boards/1", "/assets/console.js", "/assets/chart.min.js", "/api/boards",
         "/api/boards/1", "/api/boards/1/view", "/api/boards/1/alarms",
         "/api/boards/1/history?labels=x", "/api/boards/1/setpoints", "/api/events", "/metrics"]


class ConsoleOnEveryAddress(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = f.Work()
        try:
            board = f.start_simulator(cls.work, "sim", "normal.json")
            cls.work.write("token", f.TOKEN + "\n")
            listened = f.start_host(cls.work, [
                "--tcp", board, "--interval", "0.5", "--http", "0.0.0.0:0",
                "--http-token-file", "token", "--allow-writes", "--diag", "diag.txt"])
            cls.address = listened.replace("0.0.0.0", "127.0.0.1")
        except BaseException:
            cls.work.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.work.close()

    def test_every_request_without_the_token_is_refused(self):
        for path in PATHS:
            for token in (None, "wrong-token"):
                status, headers, body = f.http("GET", self.address + path.lstrip("/"), token)
                if path.startswith(("/api", "/metrics")):
                    self.assertEqual(status, 401, path)
                    self.assertIn("error", json.loads(body), path)
                else:
                    self.assertEqual((status, headers.get("Location")), (303, "/login"), path)
        status, _, _ = f.http("POST", self.address + "api/boards/1/setpoints",
                              body=b'{"label":"\xe7\xa9\xba","value":1}',
                              headers={"Content-Type": "application/json"})
        self.assertEqual(status, 401)
        # A session cookie that the console never gave out opens nothing.
        status, _, _ = f.http("GET", self.address + "api/boards",
                              headers={"Cookie": "ventaro_session=" + "0" * 64})
        self.assertEqual(status, 401)

    def test_the_token_opens_api_and_page(self):
        for path in PATHS:
            if path == "/api/events":
                continue  # a live stream, open until the host stops
            status, _, _ = f.http("GET", self.address + path.lstrip("/"), f.TOKEN)
            # No numeric member "x": refused for its input, not for access.
            expected = 404 if path.startswith("/api/boards/1/history") else 200
            self.assertEqual(status, expected, path)
        driver = f.browser(self.work)
        try:
            driver.get(self.address)
            self.assertTrue(driver.current_url.endswith("/login"))
            f.sign_in(driver, self.address, "not-the-token")
            self.assertIn("not the console's", driver.find_element(By.ID, "login-error").text)
            f.sign_in(driver, self.address)
            f.until(driver, "the site page", lambda d: d.find_elements(By.CSS_SELECTOR,
                                                                         "#boards tr"))
            # The session cookie is out of the page's script's reach.
            self.assertEqual(driver.execute_script("return document.cookie"), "")
            cookie = driver.get_cookie("ventaro_session")
            self.assertTrue(cookie["httpOnly"])
            self.assertEqual(cookie["sameSite"], "Strict")
        finally:
            driver.quit()

    def test_token_never_reaches_the_host_output(self):
        for name in ("host.out", "host.err", "diag.txt"):
            self.assertNotIn(f.TOKEN, self.work.read(name), name)


class ConsoleWithoutToken(unittest.TestCase):
    def test_refuses_an_address_beyond_loopback(self):
        result = subprocess.run([os.path.join(f.BUILD, "ventaro-host"), "--tcp", "127.0.0.1:1502",
                                 "--http", "0.0.0.0:0"], capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--http-token-file", result.stderr)


if __name__ == "__main__":
    unittest.main()
